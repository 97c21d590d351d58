// The converter panel: dialog 101, the child that fills the main window. It supplies the job's
// settings from its controls and carries out the panel operations the job and the conversions
// call from the worker thread, each as a synchronous call into the user-interface thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "job/conversion_job.h"
#include "jobapi/panel.h"

namespace vurovaz::app {

class PanelDialog final : public ConverterPanel {
 public:
  explicit PanelDialog(const AppContext& context);
  // Closes a running job: cancels it and handles this thread's messages until its worker ends.
  ~PanelDialog() override;
  PanelDialog(const PanelDialog&) = delete;
  PanelDialog& operator=(const PanelDialog&) = delete;

  // Creates the dialog as a child of parent; initPanel runs inside. Null when it fails.
  HWND create(HWND parent);
  [[nodiscard]] HWND handle() const noexcept { return dialog_; }

  void setStatusText(std::string_view text) override;
  void showMessage(std::string_view text) override;
  void showProgress(int barPosition, std::string_view percentText) override;
  void showWarning(std::string_view text, std::string_view title) override;
  void setBusyCursor(bool busy) override;
  void setInputsEnabled(bool enabled) override;
  void setStartCaption(std::string_view caption) override;
  void readInputs(JobSettings& settings) override;
  void report(const Diagnostic& diagnostic) override;

  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void initPanel(HWND dialog);
  void browseGameFolder();
  void browseOutputFolder();
  [[nodiscard]] std::wstring defaultOutputFolder() const;
  [[nodiscard]] std::wstring controlText(int id) const;
  void showWideMessage(HWND owner, const std::wstring& text, const wchar_t* title);
  // Runs operation on the user-interface thread and returns when it is done.
  void onUiThread(const std::function<void()>& operation);

  const AppContext& context_;
  HWND dialog_ = nullptr;
  HCURSOR arrowCursor_;
  HCURSOR waitCursor_;
  std::atomic<bool> closed_{false};  // the dialog is gone: the operations do nothing
  ConversionJob job_;                // last: its worker uses everything above
};

}  // namespace vurovaz::app
