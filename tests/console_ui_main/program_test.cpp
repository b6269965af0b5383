// The start-up picture, and the real `ordla` taking a picture of its window unattended.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "console/ui/main/splash_window.h"
#include "shared/qt/qt_text.h"
#include "tests/console_ui_main/demo_archive.h"

namespace ui_test {
namespace {

// The splash is built from a default SplashLook, so the expected strings and colour are the
// built-in ones. The two spaces that end each label text are part of the comparison.
TEST(SplashWindow, ShowsItsLinesAndTheProgressOnTheDefaultPanel) {
  console::ui::SplashWindow splash{console::ui::SplashLook{}};
  splash.show();
  splash.Progress(QStringLiteral("Open DeviceTable"));
  EXPECT_EQ(splash.progress(), QStringLiteral("Open DeviceTable"));
  auto* first = splash.findChild<QLabel*>(QStringLiteral("splashLine1"));
  auto* third = splash.findChild<QLabel*>(QStringLiteral("splashLine3"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(first->text(), QStringLiteral("Ordla  "));
  EXPECT_EQ(third->text(), QStringLiteral("v 2.19.04  "));
  // The pixel is taken close to the top left corner, where it shows the panel's own colour, red 0,
  // green 0, blue 128, and not a label's text.
  const QImage picture = splash.grab().toImage();
  EXPECT_EQ(picture.pixelColor(2, 2), QColor(0, 0, 0x80));
  EXPECT_TRUE(splash.grab().save(QStringLiteral(SCREENSHOT_DIR "/splash.png")));
}

// The real program over the demo archive, without a display.
test_support::RunResult Picture(const DemoArchive& demo, const std::string& options) {
  // The display variables are removed so that the program has to manage without a desktop. HOME
  // and XDG_DATA_HOME point into the demo archive, which keeps the run away from the user's own
  // files. The options go in unquoted because they hold several arguments, so callers quote each
  // value themselves. Error output is merged into the result, where the tests look for messages.
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LSAN_OPTIONS=suppressions=" + Quote(LSAN_SUPPRESSIONS) +
      " HOME=" + Quote(demo.data()) + " XDG_DATA_HOME=" + Quote(demo.data() + "share") + " " + Quote(ORDLA_BINARY) +
      " --home " + Quote(demo.program()) + " " + options + " </dev/null 2>&1";
  return test_support::RunCommand(command);
}

TEST(OrdlaScreenshot, SavesAPictureOfTheWindowAndRefusesAMissingNodeOrFile) {
  DemoArchive demo;
  const std::string shot = std::string(SCREENSHOT_DIR) + "/ordla_screenshot.png";
  // A picture left by an earlier run would satisfy the checks below even if this run saved
  // nothing.
  std::filesystem::remove(shot);
  struct Case {
    std::string options;
    int status;
    bool written;
  };
  // Status 2 answers a request that cannot be met as given: a node that does not exist, or
  // --select without --screenshot. Status 1 answers a picture that cannot be saved, here because
  // its folder is missing.
  const std::vector<Case> cases = {
      {"--screenshot " + Quote(shot) + " --select " + Quote("Бухгалтерия\\Иванов П.С.") + " --tab current", 0, true},
      {"--screenshot " + Quote(shot + ".x.png") + " --select " + Quote("Бухгалтерия\\Нет такого"), 2, false},
      {"--screenshot " + Quote(demo.data() + "no-such-folder/shot.png"), 1, false},
      {"--select " + Quote("Бухгалтерия"), 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const test_support::RunResult run = Picture(demo, c.options);
    EXPECT_EQ(run.status, c.status) << run.output;
  }
  // QImage is null when the file is missing or cannot be decoded, so this proves a readable
  // picture and not just a file.
  QImage picture(QString::fromStdString(shot));
  EXPECT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 600);
  EXPECT_FALSE(std::filesystem::exists(shot + ".x.png"));
  EXPECT_TRUE(Contains(Picture(demo, "--screenshot " + Quote(shot + ".y.png") + " --select " + Quote("Нет")).output,
                       "no node at"));
}

TEST(OrdlaBatch, AdditionalDataTakesCyrillicPathsAndValuesFromTheCommandLine) {
  DemoArchive demo;
  const std::string employee = "Бухгалтерия\\Иванов П.С.";
  const test_support::RunResult set = demo.Ordla({"additional", "set", employee, "aDolgn=Главный бухгалтер"});
  // The get below depends on this write, so the test stops here if it failed.
  ASSERT_EQ(set.status, 0) << demo.Err();
  EXPECT_TRUE(Contains(set.output, "written: " + employee)) << set.output;
  const test_support::RunResult got = demo.Ordla({"additional", "get", employee});
  ASSERT_EQ(got.status, 0) << demo.Err();
  EXPECT_TRUE(Contains(got.output, "aDolgn=Главный бухгалтер")) << got.output;
  // A missing node gives status 1 in a batch command, unlike the 2 of a screenshot run.
  EXPECT_EQ(demo.Ordla({"additional", "get", "Бухгалтерия\\Петров"}).status, 1);
  EXPECT_TRUE(Contains(demo.Err(), "no node Бухгалтерия\\Петров")) << demo.Err();
}

TEST(OrdlaScreenshot, ASecondConsoleOfTheUserSaysSoAndEnds) {
  DemoArchive demo;
  // This console must stay alive until the end of the test, because the second one is refused only
  // while the first is running.
  WindowRun first(demo);
  const std::string shot = demo.data() + "second.png";
  const test_support::RunResult second = Picture(demo, "--screenshot " + Quote(shot));
  EXPECT_EQ(second.status, 1) << second.output;
  EXPECT_TRUE(Contains(second.output, "Program already works !")) << second.output;
  EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST(OrdlaScreenshot, TheHelpListsTheWindowOptionsBesideTheBatchCommands) {
  // Help is asked for without --home, so it has to work with no archive named.
  const test_support::RunResult run = test_support::RunCommand(Quote(ORDLA_BINARY) + " --help 2>&1");
  EXPECT_EQ(run.status, 0);
  for (const char* part : {"--batch COMMAND", "create-base", "--screenshot FILE", "--select PATH", "--tab NAME"})
    EXPECT_TRUE(Contains(run.output, part)) << part << "\n" << run.output;
}

}  // namespace
}  // namespace ui_test
