/*
 * Turns panel calls into lines of calls_, which mutex_ guards so that recording and querying may
 * happen on different threads.
 */
#include "support/recording_panel.h"

namespace vurovaz::test {

void RecordingPanel::record(std::string_view prefix, std::string_view text) {
  std::lock_guard lock(mutex_);
  calls_.emplace_back(std::string(prefix) + std::string(text));
}

void RecordingPanel::showMessage(std::string_view text) {
  record("message:", text);
  // record() has released mutex_ by now, so the callback may call calls() or clear() on this panel
  // without deadlock.
  if (onMessage) onMessage(text);
}

void RecordingPanel::showProgress(int barPosition, std::string_view percentText) {
  record("progress:", std::to_string(barPosition) + ":" + std::string(percentText));
  if (onProgress) onProgress(barPosition, percentText);
}

void RecordingPanel::showWarning(std::string_view text, std::string_view title) {
  record("warning:", std::string(title) + ":" + std::string(text));
}

std::vector<std::string> RecordingPanel::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> RecordingPanel::callsOf(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& call : calls_)
    if (call.starts_with(prefix)) out.push_back(call.substr(prefix.size()));
  return out;
}

// callsOf() takes the lock itself, and one thread must not lock a std::mutex twice, so none is
// taken here. The line "progress:12:4.5%" arrives as "12:4.5%" and leaves as "4.5%".
std::vector<std::string> RecordingPanel::progressTexts() const {
  std::vector<std::string> out;
  for (const auto& call : callsOf("progress:")) out.push_back(call.substr(call.find(':') + 1));
  return out;
}

void RecordingPanel::clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace vurovaz::test
