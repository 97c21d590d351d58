#include "terminal_panel.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "textconv/textconv.h"

namespace vurovaz::cli {

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

TerminalPanel::TerminalPanel(const JobSettings& inputs, std::FILE* out, bool interactive)
    : inputs_(inputs), out_(out), interactive_(interactive) {}

TerminalPanel::~TerminalPanel() {
  std::lock_guard lock(mutex_);
  finishLine();
}

void TerminalPanel::drawLine() {
  // Carriage return, the line, then erase what a longer earlier line left behind.
  std::fprintf(out_, "\r%6s  %s\x1b[K", percent_.c_str(), status_.c_str());
  std::fflush(out_);
  lineDrawn_ = true;
}

void TerminalPanel::finishLine() {
  if (!lineDrawn_) return;
  std::fputc('\n', out_);
  lineDrawn_ = false;
}

void TerminalPanel::printPlain() {
  std::fprintf(out_, "%6s  %s\n", percent_.c_str(), status_.c_str());
  std::fflush(out_);
}

void TerminalPanel::setStatusText(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::string status = cp932ToUtf8(text);
  // A status of control characters would break the line; they are shown as spaces.
  for (char& c : status)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  if (status == status_) return;
  status_ = std::move(status);
  interactive_ ? drawLine() : printPlain();
}

void TerminalPanel::showProgress(int barPosition, std::string_view percentText) {
  std::lock_guard lock(mutex_);
  percent_ = std::string(percentText);
  if (interactive_) {
    drawLine();
  } else if (barPosition != barPosition_) {
    // Plain output moves in whole percent, so a log stays short.
    printPlain();
  }
  barPosition_ = barPosition;
}

void TerminalPanel::showMessage(std::string_view text) {
  std::lock_guard lock(mutex_);
  finishLine();
  std::fprintf(stderr, "%s\n", cp932ToUtf8(text).c_str());
  std::fflush(stderr);
}

void TerminalPanel::showWarning(std::string_view text, std::string_view title) {
  std::lock_guard lock(mutex_);
  finishLine();
  std::fprintf(stderr, "%s: %s\n", cp932ToUtf8(title).c_str(), cp932ToUtf8(text).c_str());
  std::fflush(stderr);
}

}  // namespace vurovaz::cli
