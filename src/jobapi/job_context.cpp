/*
 * Turns per-mille progress into the panel's bar position and text, and polls the cancellation flag
 * for the conversions.
 */
#include "jobapi/job_context.h"

#include <cstdio>
#include <thread>

namespace vurovaz {

std::string formatProgress(int perMille) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d%%", perMille / 10, perMille % 10);
  return text;
}

void JobContext::reportProgress(int perMille) {
  // The bar drops the tenth that the text keeps: 375 puts it at 37 beside "37.5%".
  panel_.showProgress(perMille / 10, formatProgress(perMille));
}

bool JobContext::isCancelled() {
  std::this_thread::yield();
  return cancelRequested_.load() != 0;
}

}  // namespace vurovaz
