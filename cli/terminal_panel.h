// The converter panel of the command line. Diagnostics become "vurovaz: error: ..." and
// "vurovaz: warning: ..." lines in the chosen language; progress and the stage in words go to
// the same stream: on a terminal one line redrawn in place, otherwise at most one plain line per
// tenth of the run. More than kFloodLimit warnings of one code are summed up in one line at the
// end, so that a game with many missing pictures does not bury its other messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "diagnostic_text.h"
#include "jobapi/panel.h"
#include "jobapi/settings.h"

namespace vurovaz::cli {

inline constexpr std::uint64_t kFloodLimit = 20;

struct TerminalOptions {
  Language language = Language::english;
  bool interactive = false;  // the stream is a terminal: redraw the progress line in place
  bool quiet = false;        // errors only; no warnings, no progress
};

class TerminalPanel final : public ConverterPanel {
 public:
  // inputs: what the command line chose; handed to the job by readInputs.
  TerminalPanel(const JobSettings& inputs, std::FILE* out, TerminalOptions options);
  ~TerminalPanel() override;

  void report(const Diagnostic& diagnostic) override;
  void showStatus(const JobStatus& status) override;
  void setStatusText(std::string_view text) override;
  void showMessage(std::string_view text) override;
  void showProgress(int barPosition, std::string_view percentText) override;
  void showWarning(std::string_view text, std::string_view title) override;
  void setBusyCursor(bool) override {}
  void setInputsEnabled(bool) override {}
  void setStartCaption(std::string_view) override {}
  void readInputs(JobSettings& settings) override { settings = inputs_; }

  // Ends the progress line and sums up the floods; the run's summary follows it. Idempotent.
  void finish();
  // What the run's diagnostics so far left out of the databases.
  [[nodiscard]] PartsMissing missing();

 private:
  void status(std::string text);  // UTF-8, without control characters
  void drawLine();                // percentage and status
  void finishLine();              // ends a drawn progress line before other output
  void printLine(Severity severity, const std::string& text);

  JobSettings inputs_;
  std::FILE* out_;
  TerminalOptions options_;
  std::mutex mutex_;
  std::string percent_ = "0.0%";
  int tenth_ = 0;          // the tenth of the run the progress is in, 0..10
  int printedTenth_ = -1;  // plain output: the tenth of the last line printed
  std::string status_;
  bool lineDrawn_ = false;
  std::string lastLine_;                                    // not drawn again while unchanged
  std::vector<std::pair<DiagCode, std::uint64_t>> warned_;  // warnings of each code so far
  PartsMissing missing_;
};

// For commands that only read the game (catalog, preview): errors and warnings as lines on
// stderr in the locale's language, counted for the exit status; status and progress not shown.
class MessageOnlyPanel final : public ConverterPanel {
 public:
  MessageOnlyPanel();
  explicit MessageOnlyPanel(Language language);
  void report(const Diagnostic& diagnostic) override;
  void showStatus(const JobStatus&) override {}
  void setStatusText(std::string_view) override {}
  void showMessage(std::string_view text) override;
  void showProgress(int, std::string_view) override {}
  void showWarning(std::string_view text, std::string_view title) override;
  void setBusyCursor(bool) override {}
  void setInputsEnabled(bool) override {}
  void setStartCaption(std::string_view) override {}

  [[nodiscard]] int messages() const noexcept { return messages_; }

 private:
  Language language_;
  int messages_ = 0;
};

// True when the stream is a terminal.
[[nodiscard]] bool isTerminal(std::FILE* stream);

}  // namespace vurovaz::cli
