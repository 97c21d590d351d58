#include "terminal_panel.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>

#include "base/visible_text.h"
#include "command_line.h"
#include "textconv/textconv.h"

namespace vurovaz::cli {
namespace {

[[nodiscard]] std::string diagnosticLine(Severity severity, std::string_view text, Language language) {
  std::string line(kProgramName);
  line += ": ";
  line += severityWord(severity, language);
  line += ": ";
  line += text;
  line += '\n';
  return line;
}

// A text of the panel's own (CP932) as one line of the terminal.
[[nodiscard]] std::string panelTextLine(std::string_view cp932) {
  // The text is made visible while it is still CP932, the encoding visibleText is told; converting
  // first would make that wrong.
  return cp932ToUtf8(visibleText(cp932, TextEncoding::cp932));
}

}  // namespace

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

TerminalPanel::TerminalPanel(const JobSettings& inputs, std::FILE* out, TerminalOptions options)
    : inputs_(inputs), out_(out), options_(options) {}

TerminalPanel::~TerminalPanel() { finish(); }

PartsMissing TerminalPanel::missing() {
  std::lock_guard lock(mutex_);
  return missing_;
}

void TerminalPanel::finish() {
  std::lock_guard lock(mutex_);
  finishLine();
  for (auto& [code, count] : warned_) {
    if (count > kFloodLimit)
      printLine(Severity::warning, moreText(code, count - kFloodLimit, options_.language));
    // Lowering the count to the limit lets finish run again from the destructor without repeating
    // the line: 12 over the limit prints "12 more" once, then nothing.
    count = std::min(count, kFloodLimit);
  }
}

void TerminalPanel::printLine(Severity severity, const std::string& text) {
  finishLine();
  std::fputs(diagnosticLine(severity, text, options_.language).c_str(), out_);
  std::fflush(out_);
}

void TerminalPanel::drawLine() {
  if (options_.quiet) return;
  char percent[32];
  // Right-aligned in six columns, so the status text stays in place as a short percentage grows.
  std::snprintf(percent, sizeof percent, "%6s  ", percent_.c_str());
  std::string text = percent + status_;
  if (text == lastLine_) return;
  if (options_.interactive) {
    // Carriage return, the line, then erase what a longer earlier line left behind.
    std::fprintf(out_, "\r%s\x1b[K", text.c_str());
    lineDrawn_ = true;
  } else {
    // A line only when the run has reached a further tenth: a log holds at most eleven.
    if (tenth_ <= printedTenth_) return;
    // Bar positions 30 to 39 all give tenth 3, so only the first status in that span is printed;
    // 40 opens the next.
    printedTenth_ = tenth_;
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
  // Forgetting the last text lets the same status be drawn again below the message that
  // interrupted it.
  lastLine_.clear();
}

void TerminalPanel::report(const Diagnostic& diagnostic) {
  const Severity severity = lineSeverity(diagnostic.code);
  // The summary line tells how the run ended; a wait for the output folder is told as it begins.
  const bool waiting = diagnostic.code == DiagCode::waitingForOutput;
  if (severity == Severity::note && !(waiting && !options_.quiet)) return;
  std::lock_guard lock(mutex_);
  missing_.add(diagnostic);
  // A flood is capped by the job's severity: a part left out is an error line, but there may
  // be many of one kind (scripts cut short).
  if (severityOf(diagnostic.code) == Severity::warning) {
    if (options_.quiet && severity == Severity::warning) return;
    auto seen = std::ranges::find(warned_, diagnostic.code, &std::pair<DiagCode, std::uint64_t>::first);
    if (seen == warned_.end()) seen = warned_.insert(warned_.end(), {diagnostic.code, 0});
    if (++seen->second > kFloodLimit) return;
  }
  if (const auto text = diagnosticText(diagnostic, options_.language)) printLine(severity, *text);
}

void TerminalPanel::status(std::string text) {
  std::lock_guard lock(mutex_);
  status_ = std::move(text);
  drawLine();
}

void TerminalPanel::showStatus(const JobStatus& status) {
  // No lock here: status takes the mutex itself.
  this->status(statusText(status, options_.language));
}

void TerminalPanel::setStatusText(std::string_view text) { status(panelTextLine(text)); }

void TerminalPanel::showProgress(int barPosition, std::string_view percentText) {
  std::lock_guard lock(mutex_);
  percent_ = std::string(percentText);
  tenth_ = barPosition / 10;
  // Plain output writes lines on status changes only: the conversions report progress just
  // before they name the next item, so each line shows an item with its percentage.
  if (options_.interactive) drawLine();
}

void TerminalPanel::showMessage(std::string_view text) {
  std::lock_guard lock(mutex_);
  finishLine();
  std::fprintf(out_, "%s\n", panelTextLine(text).c_str());
  std::fflush(out_);
}

void TerminalPanel::showWarning(std::string_view text, std::string_view title) {
  std::lock_guard lock(mutex_);
  finishLine();
  std::fprintf(out_, "%s: %s\n", panelTextLine(title).c_str(), panelTextLine(text).c_str());
  std::fflush(out_);
}

MessageOnlyPanel::MessageOnlyPanel() : language_(languageFromEnvironment(std::getenv)) {}
MessageOnlyPanel::MessageOnlyPanel(Language language) : language_(language) {}

void MessageOnlyPanel::report(const Diagnostic& diagnostic) {
  const Severity severity = lineSeverity(diagnostic.code);
  if (severity == Severity::note) return;
  if (const auto text = diagnosticText(diagnostic, language_))
    std::fputs(diagnosticLine(severity, *text, language_).c_str(), stderr);
  ++messages_;
}

void MessageOnlyPanel::showMessage(std::string_view text) {
  std::fprintf(stderr, "%s\n", panelTextLine(text).c_str());
  ++messages_;
}

void MessageOnlyPanel::showWarning(std::string_view text, std::string_view title) {
  std::fprintf(stderr, "%s: %s\n", panelTextLine(title).c_str(), panelTextLine(text).c_str());
  ++messages_;
}

}  // namespace vurovaz::cli
