/*
 * Tests the settings page as the link between the ini file, the Settings structure and the
 * controls. Sample() supplies a filled structure and ExpectSameSettings compares two of them field
 * by field, so a round trip through the controls or the ini can be checked whole. The first show
 * of the form reads the ini, so tests either write it beforehand or fill the controls after
 * Show(). Where AutoRun is set and the form is shown from the ini, on_start_check is replaced to
 * keep a real check from running.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "shared/text/codepage.h"
#include "tests/watchdog_ui/ui_test_support.h"
#include "watchdog/ui/rules_grid.h"

namespace {

using namespace watchdog_ui_test;
using shared::text::Ru;
using watchdog::core::Settings;

// Mixes true and false flags, Cyrillic and Latin text and non-empty lists, so that a lost or
// swapped field shows up in comparison. AutoRun is on, which matters to tests that show the form.
Settings Sample() {
  Settings s;
  s.close_if_all_ok = true;
  s.expand_tree = true;
  s.low_priority = true;
  s.use_work_dir = true;
  s.work_dir = Ru("D:\\временный");
  s.map_work_drive = true;
  s.work_drive = 7;
  s.no_signature_check = false;
  s.auto_run = true;
  s.log_file_name = "D:\\logs\\garvel.log";
  s.smart_file = "D:\\BASE\\Smart";
  s.delete_old = true;
  s.delete_old_value = 120;
  s.delete_old_silence = true;
  s.delete_old_copy = false;
  s.delete_old_copy_path = "D:\\old\\";
  s.rules = {{Ru("Принтер"), 0}, {"Modem", 1}, {"SMART", 2}};
  s.folders = {{"\\\\server\\cfg", 12}, {Ru("D:\\Бухгалтерия"), 3}};
  return s;
}

// A new field in Settings has to be added here too, or the round-trip tests will not notice its
// loss.
void ExpectSameSettings(const Settings& a, const Settings& b) {
  EXPECT_EQ(a.close_if_all_ok, b.close_if_all_ok);
  EXPECT_EQ(a.expand_tree, b.expand_tree);
  EXPECT_EQ(a.low_priority, b.low_priority);
  EXPECT_EQ(a.use_work_dir, b.use_work_dir);
  EXPECT_EQ(a.work_dir, b.work_dir);
  EXPECT_EQ(a.map_work_drive, b.map_work_drive);
  EXPECT_EQ(a.work_drive, b.work_drive);
  EXPECT_EQ(a.no_signature_check, b.no_signature_check);
  EXPECT_EQ(a.auto_run, b.auto_run);
  EXPECT_EQ(a.log_file_name, b.log_file_name);
  EXPECT_EQ(a.smart_file, b.smart_file);
  EXPECT_EQ(a.delete_old, b.delete_old);
  EXPECT_EQ(a.delete_old_value, b.delete_old_value);
  EXPECT_EQ(a.delete_old_silence, b.delete_old_silence);
  EXPECT_EQ(a.delete_old_copy, b.delete_old_copy);
  EXPECT_EQ(a.delete_old_copy_path, b.delete_old_copy_path);
  // ASSERT stops this helper when the sizes differ, which keeps the loop from indexing past the
  // end of the shorter list.
  ASSERT_EQ(a.rules.size(), b.rules.size());
  for (size_t i = 0; i < a.rules.size(); ++i) {
    EXPECT_EQ(a.rules[i].text, b.rules[i].text);
    EXPECT_EQ(a.rules[i].mode, b.rules[i].mode);
  }
  ASSERT_EQ(a.folders.size(), b.folders.size());
  for (size_t i = 0; i < a.folders.size(); ++i) {
    EXPECT_EQ(a.folders[i].path, b.folders[i].path);
    EXPECT_EQ(a.folders[i].count, b.folders[i].count);
  }
}

TEST(SettingsPage, ControlsGiveBackTheSettingsTheyWereGiven) {
  FormFixture f;
  const Settings sample = Sample();
  f.form->ControlsFromSettings(sample);
  ExpectSameSettings(f.form->SettingsFromControls(), sample);
  // Drives are numbered from 0 for A:, so 7 is shown as H:.
  EXPECT_EQ(f.Find<QComboBox>("WorkDrive")->currentText(), "H:");
  EXPECT_EQ(f.Find<QLineEdit>("WorkDir")->text(), Rus("D:\\временный"));
}

TEST(SettingsPage, OptionsEnableTheirFieldsWhenChecked) {
  struct Case {
    const char* option;
    bool checked;
    const char* field;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"DeleteOld", true, "DeleteOldSilence", true},   {"DeleteOld", false, "DeleteOldSilence", false},
      {"DeleteOld", true, "DeleteOldCopy", true},      {"DeleteOld", false, "DeleteOldCopy", false},
      {"DeleteOld", true, "DeleteOldValue", true},     {"DeleteOld", false, "DeleteOldValue", false},
      {"DeleteOld", true, "DaysLabel", true},          {"DeleteOld", false, "DaysLabel", false},
      {"DeleteOld", false, "DeleteOldCopyPath", false}, {"MapWorkDrive", true, "WorkDrive", true},
      {"MapWorkDrive", false, "WorkDrive", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.checked ? " on, " : " off, ") + c.field);
    FormFixture f;
    // The copy path also depends on this box, so it is ticked first; what is left to decide is the
    // option under test.
    f.Find<QCheckBox>("DeleteOldCopy")->setChecked(true);
    // The box is set to the opposite state first, so the click really changes it to c.checked and
    // the dependency is applied by that change.
    f.Find<QCheckBox>(c.option)->setChecked(!c.checked);
    f.Find<QCheckBox>(c.option)->click();
    EXPECT_EQ(f.Find<QWidget>(c.field)->isEnabled(), c.enabled);
  }
}

TEST(SettingsPage, CopyFolderNeedsBothDeleteOldAndCopy) {
  // The two bits of the counter give the four combinations: 0 neither, 1 DeleteOld alone, 2 copy
  // alone, 3 both. Only 3 may enable the path.
  for (int both = 0; both < 4; ++both) {
    const bool delete_old = both & 1;
    const bool copy = both & 2;
    SCOPED_TRACE(std::to_string(both));
    FormFixture f;
    f.Find<QCheckBox>("DeleteOld")->setChecked(delete_old);
    f.Find<QCheckBox>("DeleteOldCopy")->setChecked(copy);
    EXPECT_EQ(f.Find<QLineEdit>("DeleteOldCopyPath")->isEnabled(), delete_old && copy);
  }
}

// The form has to be shown here, because isVisible() is false for the children of a hidden window
// in either case.
TEST(SettingsPage, AutoRunHidesTheStartButton) {
  FormFixture f;
  f.Show();
  f.Find<QCheckBox>("AutoRun")->setChecked(true);
  EXPECT_FALSE(f.Find<QPushButton>("StartButton")->isVisible());
  f.Find<QCheckBox>("AutoRun")->setChecked(false);
  EXPECT_TRUE(f.Find<QPushButton>("StartButton")->isVisible());
}

TEST(SettingsPage, FirstShowReadsIniAndShowsSettingsPage) {
  FormFixture f;
  ASSERT_TRUE(watchdog::core::WriteSettings(f.ini, Sample()).ok());
  // Starts from another page, so that ending on the settings page proves the first show switched
  // to it.
  f.form->ShowPage(watchdog::ui::kResultsPage);
  f.form->on_start_check = [] {};  // the AutoRun check would show its results page
  f.Show();
  ExpectSameSettings(f.form->SettingsFromControls(), Sample());
  EXPECT_EQ(f.form->CurrentPage(), watchdog::ui::kSettingsPage);
  EXPECT_TRUE(f.Find<QSpinBox>("DeleteOldValue")->isEnabled()) << "dependencies applied after reading";
}

TEST(SettingsPage, AutoRunStartsCheckOnlyWithFolders) {
  for (bool with_folders : {false, true}) {
    SCOPED_TRACE(with_folders);
    FormFixture f;
    Settings s = Sample();
    s.auto_run = true;
    // AutoRun stays set in both rounds; the folder list is the one difference, so it alone decides
    // whether a check starts.
    if (!with_folders) s.folders.clear();
    ASSERT_TRUE(watchdog::core::WriteSettings(f.ini, s).ok());
    int started = 0;
    f.form->on_start_check = [&] { ++started; };
    f.Show();
    // Events are processed before counting, so a start queued by the first show is included.
    QApplication::processEvents();
    EXPECT_EQ(started, with_folders ? 1 : 0);
    EXPECT_EQ(f.form->CurrentPage(), watchdog::ui::kSettingsPage);
  }
}

TEST(SettingsPage, ExitButtonWritesIni) {
  FormFixture f;
  f.Show();
  // The controls are filled after Show(), since the first show reads the ini and would overwrite
  // them.
  f.form->ControlsFromSettings(Sample());
  f.Find<QPushButton>("ExitButton")->click();
  EXPECT_FALSE(f.form->isVisible());
  ExpectSameSettings(watchdog::core::ReadSettings(f.ini, TestDefaults(f.dir)), Sample());
}

TEST(SettingsPage, CloseBoxKeepsIniAsItWas) {
  FormFixture f;
  ASSERT_TRUE(watchdog::core::WriteSettings(f.ini, Settings{}).ok());
  // Comparing the raw bytes shows that the file was not rewritten at all, not merely that its
  // values are equal.
  const std::string before = test_support::ReadBytes(f.ini);
  f.Show();
  f.form->ControlsFromSettings(Sample());
  EXPECT_TRUE(f.form->close());
  EXPECT_EQ(test_support::ReadBytes(f.ini), before);
}

TEST(SettingsPage, CloseBoxWritesNoIniWhenThereWasNone) {
  FormFixture f;
  f.Show();
  // A changed control must not be reason enough for the close box to create an ini.
  f.Find<QCheckBox>("ExpandTree")->setChecked(true);
  f.form->close();
  EXPECT_FALSE(std::filesystem::exists(f.ini));
}

// Follows the list through one addition and one removal: two sample folders become three, and
// dropping row 0 leaves the sample's second folder and the new one.
TEST(SettingsPage, AddAppendsFolderFieldWithZeroCountAndRemoveDropsSelected) {
  FormFixture f;
  f.form->ControlsFromSettings(Sample());
  auto* field = f.Find<QLineEdit>("FolderField");
  EXPECT_EQ(field->text(), "/home/admin/");
  field->setText("/srv/cfg");
  f.Find<QPushButton>("AddFolderButton")->click();
  Settings s = f.form->SettingsFromControls();
  ASSERT_EQ(s.folders.size(), 3u);
  EXPECT_EQ(s.folders[2].path, "/srv/cfg");
  EXPECT_EQ(s.folders[2].count, 0);

  f.Find<QListWidget>("CheckDirs")->setCurrentRow(0);
  f.Find<QPushButton>("RemoveFolderButton")->click();
  s = f.form->SettingsFromControls();
  ASSERT_EQ(s.folders.size(), 2u);
  EXPECT_EQ(s.folders[0].path, Ru("D:\\Бухгалтерия"));
  // The count of 3 must move up together with its path; a list that shifted only the paths would
  // show 12 here.
  EXPECT_EQ(s.folders[0].count, 3);
  EXPECT_EQ(s.folders[1].count, 0);
}

// The recorded request joins the dialog's title and its filter pairs with "|", so one string pins
// both.
TEST(SettingsPage, FileFieldDialogsHaveTheirTitlesAndFilters) {
  struct Case {
    const char* button;
    const char* field;
    const char* asked;
  };
  const std::vector<Case> cases = {
      {"LogFileBrowse", "LOG_FileName", "Записывать протокол в...|Протоколы работы|*.log|Все файлы (*.*)|*.*"},
      {"SmartFileBrowse", "Smart_File", "Расположение файла Smart :|Файл Smart|Smart|Все файлы (*.*)|*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    FormFixture f;
    f.dialogs.answers.push_back("/srv/chosen");
    f.Find<QAbstractButton>(c.button)->click();
    ASSERT_EQ(f.dialogs.asked.size(), 1u);
    EXPECT_EQ(f.dialogs.asked[0], Rus(c.asked));
    EXPECT_EQ(f.Find<QLineEdit>(c.field)->text(), "/srv/chosen");
    // No second answer is queued, so this dialog counts as cancelled and the path chosen before
    // must stay.
    f.Find<QAbstractButton>(c.button)->click();
    EXPECT_EQ(f.Find<QLineEdit>(c.field)->text(), "/srv/chosen") << "a cancelled dialog keeps the field";
  }
}

// Input is a flat list of name and pattern pairs. "Протоколы работы|*.log" becomes "Протоколы
// работы (*.log)", pairs are joined with ";;", and "*.*" turns into "*" because Qt would otherwise
// pass over names without a dot.
TEST(SettingsPage, QtFilterListsEveryPairAndTakesStarDotStarForAll) {
  EXPECT_EQ(watchdog::ui::QtFilter(Rus("Протоколы работы|*.log|Все файлы (*.*)|*.*")),
            Rus("Протоколы работы (*.log);;Все файлы (*.*) (*)"));
}

TEST(SettingsPage, LinkLabelOpensProductPage) {
  FormFixture f;
  auto* link = f.Find<QLabel>("ProductLink");
  // The signal is emitted directly, so the test does not depend on where the link lies within the
  // label; the address is recorded in dialogs.opened.
  emit link->linkActivated(watchdog::ui::kProductPageUrl);
  ASSERT_EQ(f.dialogs.opened.size(), 1u);
  EXPECT_EQ(f.dialogs.opened[0], watchdog::ui::kProductPageUrl);
  EXPECT_EQ(f.Find<QLabel>("AboutLabel")->text(),
            Rus("Программа контроля за компьютерами\nв Вашей локальной сети. Подробнее -"));
}

TEST(SettingsPage, CaptionCarriesVersion) {
  FormFixture f;
  EXPECT_EQ(f.form->windowTitle(), Rus("Проверка изменений конфигураций компьютеров v.1.08"));
}

TEST(SettingsPage, Screenshot) {
  FormFixture f;
  Settings s = Sample();
  // Left on, AutoRun would hide the Start button and begin a check of the sample's folders as soon
  // as the form is shown.
  s.auto_run = false;
  ASSERT_TRUE(watchdog::core::WriteSettings(f.ini, s).ok());
  f.Show();
  SaveScreenshot(*f.form, "watchdog_settings.png");
}

}  // namespace
