// The converter panel of the command line: progress and status on stderr, one updating line on
// a terminal, otherwise one plain line per status (no control characters); messages as UTF-8 on
// stderr.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "jobapi/panel.h"
#include "jobapi/settings.h"

namespace vurovaz::cli {

class TerminalPanel final : public ConverterPanel {
 public:
  // inputs: what the command line chose; handed to the job by readInputs. progress receives the
  // progress and status, messages the message and warning texts (both stderr in the program).
  TerminalPanel(const JobSettings& inputs, std::FILE* progress, std::FILE* messages, bool interactive);
  ~TerminalPanel() override;

  void setStatusText(std::string_view text) override;
  void showMessage(std::string_view text) override;
  void showProgress(int barPosition, std::string_view percentText) override;
  void showWarning(std::string_view text, std::string_view title) override;
  void setBusyCursor(bool) override {}
  void setInputsEnabled(bool) override {}
  void setStartCaption(std::string_view) override {}
  void readInputs(JobSettings& settings) override { settings = inputs_; }

 private:
  void drawLine();    // percentage and status: redrawn in place on a terminal, else one line
  void finishLine();  // ends a drawn progress line before other output

  JobSettings inputs_;
  std::FILE* out_;
  std::FILE* messages_;
  bool interactive_;
  std::mutex mutex_;
  std::string percent_ = "0.0%";
  std::string status_;  // UTF-8
  bool lineDrawn_ = false;
  std::string lastLine_;  // not drawn again while unchanged
};

// For commands that only read the game (catalog, preview): messages and warnings as UTF-8
// lines on stderr, counted for the exit status; status and progress are not shown.
class MessageOnlyPanel final : public ConverterPanel {
 public:
  void setStatusText(std::string_view) override {}
  void showMessage(std::string_view text) override;
  void showProgress(int, std::string_view) override {}
  void showWarning(std::string_view text, std::string_view title) override;
  void setBusyCursor(bool) override {}
  void setInputsEnabled(bool) override {}
  void setStartCaption(std::string_view) override {}

  [[nodiscard]] int messages() const noexcept { return messages_; }

 private:
  int messages_ = 0;
};

// True when the stream is a terminal.
[[nodiscard]] bool isTerminal(std::FILE* stream);

}  // namespace vurovaz::cli
