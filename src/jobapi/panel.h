// The operations through which the job and the conversions show their state. Front ends
// implement them: the Windows program on the converter panel's controls, the command line on
// the terminal. All texts are CP932 bytes. Every operation may be called from the worker
// thread; an implementation hands the change to its user-interface thread and returns when
// it is done, and showMessage blocks the worker until the user has dismissed it.
#pragma once

#include <string_view>

#include "jobapi/diagnostic.h"

namespace vurovaz {

struct JobSettings;

class ConverterPanel {
 public:
  virtual ~ConverterPanel() = default;

  // Status line (control 1010).
  virtual void setStatusText(std::string_view text) = 0;
  // Modal message titled "vurovaz" with one OK button; every failure is reported here.
  virtual void showMessage(std::string_view text) = 0;
  // Progress bar position 0..100 and the percentage text ("37.5%"); formatted by the job.
  virtual void showProgress(int barPosition, std::string_view percentText) = 0;
  // The compressor's warning box ("over 64K"), owned by the main window.
  virtual void showWarning(std::string_view text, std::string_view title) = 0;

  // Everything the job and the conversions tell the user. By default the panel's own texts
  // (panelText): its message box, the compressor's warning box, nothing for the other notes.
  virtual void report(const Diagnostic& diagnostic);
  // The stage of the run; by default the status line with panelStatusText.
  virtual void showStatus(const JobStatus& status);

  // Used by the job alone.
  virtual void setBusyCursor(bool busy) = 0;
  virtual void setInputsEnabled(bool enabled) = 0;
  virtual void setStartCaption(std::string_view caption) = 0;

  // Called by the start command on the user-interface thread, only while no job runs:
  // copies what the user chose (folders, mode, file set) into the settings.
  virtual void readInputs(JobSettings& settings) { (void)settings; }
};

}  // namespace vurovaz
