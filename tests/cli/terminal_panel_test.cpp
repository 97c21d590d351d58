#include "terminal_panel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/cp932.h"

namespace vurovaz::cli {
namespace {

using test::sj;

struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// An anonymous temporary file that reads back what was written to it.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  [[nodiscard]] std::FILE* get() const noexcept { return file_.get(); }
  [[nodiscard]] std::string text() const {
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::string out;
    char buffer[1024];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_.get())) out.append(buffer, n);
    return out;
  }

 private:
  std::unique_ptr<std::FILE, FileClose> file_;
};

// The calls a conversion makes: a stage, progress in tenths, a message, a warning.
void drive(TerminalPanel& panel) {
  panel.setStatusText(sj("画像"));
  panel.showProgress(0, "0.0%");
  panel.showProgress(0, "0.5%");
  panel.showProgress(1, "1.0%");
  panel.setStatusText(sj("画像"));
  panel.showMessage(sj("中止しました"));
  panel.showWarning("over 64K", "vurovaz");
  panel.setStatusText("output PDB");
}

TEST(TerminalPanel, PlainOutputHasOneLinePerStatusWithItsPercentage) {
  Capture out;
  {
    TerminalPanel panel(JobSettings{}, out.get(), out.get(), false);
    drive(panel);
  }
  EXPECT_EQ(out.text(),
            "  0.0%  画像\n"
            "  1.0%  画像\n"
            "中止しました\n"
            "vurovaz: over 64K\n"
            "  1.0%  output PDB\n");
}

TEST(TerminalPanel, TerminalOutputRedrawsOneLineAndEndsItBeforeMessages) {
  Capture out;
  {
    TerminalPanel panel(JobSettings{}, out.get(), out.get(), true);
    drive(panel);
  }
  EXPECT_EQ(out.text(),
            "\r  0.0%  画像\x1b[K"
            "\r  0.5%  画像\x1b[K"
            "\r  1.0%  画像\x1b[K"
            "\n中止しました\n"
            "vurovaz: over 64K\n"
            "\r  1.0%  output PDB\x1b[K\n");
}

TEST(TerminalPanel, StatusControlCharactersBecomeSpacesAndInputsAreHandedOver) {
  Capture out;
  JobSettings chosen;
  chosen.gameFolder = "/game/";
  chosen.fileSet = kFileSetImagesOnly;
  TerminalPanel panel(chosen, out.get(), out.get(), false);
  panel.setStatusText("a\rb\x1b");
  EXPECT_EQ(out.text(), "  0.0%  a b \n");
  JobSettings settings;
  panel.readInputs(settings);
  EXPECT_EQ(settings.gameFolder, "/game/");
  EXPECT_EQ(settings.fileSet, kFileSetImagesOnly);
}

}  // namespace
}  // namespace vurovaz::cli
