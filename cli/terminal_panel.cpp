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

TerminalPanel::TerminalPanel(const JobSettings& inputs, std::FILE* progress, std::FILE* messages,
                             bool interactive)
    : inputs_(inputs), out_(progress), messages_(messages), interactive_(interactive) {}

TerminalPanel::~TerminalPanel() {
  std::lock_guard lock(mutex_);
  finishLine();
}

void TerminalPanel::drawLine() {
  char line[32];
  std::snprintf(line, sizeof line, "%6s  ", percent_.c_str());
  std::string text = line + status_;
  if (text == lastLine_) return;
  if (interactive_) {
    // Carriage return, the line, then erase what a longer earlier line left behind.
    std::fprintf(out_, "\r%s\x1b[K", text.c_str());
    lineDrawn_ = true;
  } else {
    std::fprintf(out_, "%s\n", text.c_str());
  }
  std::fflush(out_);
  lastLine_ = std::move(text);
}

void TerminalPanel::finishLine() {
  if (!lineDrawn_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  lineDrawn_ = false;
  lastLine_.clear();
}

void TerminalPanel::setStatusText(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::string status = cp932ToUtf8(text);
  // A status of control characters would break the line; they are shown as spaces.
  for (char& c : status)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  status_ = std::move(status);
  drawLine();
}

void TerminalPanel::showProgress(int barPosition, std::string_view percentText) {
  std::lock_guard lock(mutex_);
  percent_ = std::string(percentText);
  // Plain output writes a line per status change only: the conversions report progress just
  // before they name the next item, so each line shows an item with its percentage.
  (void)barPosition;
  if (interactive_) drawLine();
}

void TerminalPanel::showMessage(std::string_view text) {
  std::lock_guard lock(mutex_);
  finishLine();
  std::fprintf(messages_, "%s\n", cp932ToUtf8(text).c_str());
  std::fflush(messages_);
}

void TerminalPanel::showWarning(std::string_view text, std::string_view title) {
  std::lock_guard lock(mutex_);
  finishLine();
  std::fprintf(messages_, "%s: %s\n", cp932ToUtf8(title).c_str(), cp932ToUtf8(text).c_str());
  std::fflush(messages_);
}

void MessageOnlyPanel::showMessage(std::string_view text) {
  std::fprintf(stderr, "%s\n", cp932ToUtf8(text).c_str());
  ++messages_;
}

void MessageOnlyPanel::showWarning(std::string_view text, std::string_view title) {
  std::fprintf(stderr, "%s: %s\n", cp932ToUtf8(title).c_str(), cp932ToUtf8(text).c_str());
  ++messages_;
}

}  // namespace vurovaz::cli
