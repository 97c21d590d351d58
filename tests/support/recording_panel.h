// A ConverterPanel that records every call as one line, for tests of the order of steps,
// the texts shown and the progress values.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "jobapi/panel.h"

namespace vurovaz::test {

class RecordingPanel : public ConverterPanel {
 public:
  // Lines: "status:<text>", "message:<text>", "progress:<bar>:<text>", "warning:<title>:<text>",
  // "busy:0|1", "inputs:0|1", "caption:<text>" (texts as CP932 bytes).
  void setStatusText(std::string_view text) override { record("status:", text); }
  void showMessage(std::string_view text) override;
  void showProgress(int barPosition, std::string_view percentText) override;
  void showWarning(std::string_view text, std::string_view title) override;
  void setBusyCursor(bool busy) override { record("busy:", busy ? "1" : "0"); }
  void setInputsEnabled(bool enabled) override { record("inputs:", enabled ? "1" : "0"); }
  void setStartCaption(std::string_view caption) override { record("caption:", caption); }

  [[nodiscard]] std::vector<std::string> calls() const;
  // Only the lines that start with prefix, with the prefix removed.
  [[nodiscard]] std::vector<std::string> callsOf(std::string_view prefix) const;
  [[nodiscard]] std::vector<std::string> messages() const { return callsOf("message:"); }
  // Percent texts of every progress report, in order ("0.0%", ...).
  [[nodiscard]] std::vector<std::string> progressTexts() const;
  void clear();

  // Runs on every showMessage, after recording (for example to cancel a job).
  std::function<void(std::string_view)> onMessage;
  // Runs on every progress report, after recording.
  std::function<void(int barPosition, std::string_view percentText)> onProgress;

 private:
  void record(std::string_view prefix, std::string_view text);
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace vurovaz::test
