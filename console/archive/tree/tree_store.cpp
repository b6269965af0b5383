#include "console/archive/tree/tree_store.h"

#include "console/archive/tree/tree_files.h"
#include "console/util/strings_files.h"
#include "console/util/translator.h"
#include "platform/api/file_rename.h"
#include "platform/api/file_system.h"
#include "platform/api/file_times.h"
#include "shared/text/codepage.h"
#include "shared/text/date_time.h"

namespace console::archive::tree {

using console::util::Translate;
using shared::text::Ru;

namespace {

constexpr int kWaitSeconds = 30;
// 0.000174 of a day, about 15 seconds, between two looks at the structure file.
constexpr double kCheckInterval = 0.000174;

double DayTime(const shared::text::DateTime& t) {
  return shared::text::DayNumber(t) + (t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0) / 86400.0;
}

}  // namespace

TreeStore::TreeStore(TreeModel& model, TreeSettings settings, const shared::Clock& clock, Sleeper& sleeper,
                     TreeJournal& journal, TreeHost& host)
    : model_(model), settings_(std::move(settings)), clock_(clock), sleeper_(sleeper), journal_(journal), host_(host) {}

std::string TreeStore::StructFile() const {
  return console::util::IncludeBackslash(settings_.base_folder) + settings_.struct_name;
}
std::string TreeStore::ImageFile() const {
  return console::util::IncludeBackslash(settings_.base_folder) + settings_.image_name;
}
std::string TreeStore::CommentFile() const {
  return console::util::IncludeBackslash(settings_.base_folder) + settings_.comment_name;
}

bool TreeStore::WaitForOtherConsole(bool loading, TreeOutcome& outcome) {
  const std::string files[] = {StructFile() + ".tmp", ImageFile() + ".tmp", CommentFile() + ".tmp"};
  auto any_tmp = [&] {
    for (const auto& f : files) {
      if (platform::FileExists(f)) return true;
    }
    return false;
  };
  if (!any_tmp()) return true;
  for (int i = 0; i < kWaitSeconds; ++i) {
    sleeper_.Sleep(1000);
    if (!any_tmp()) return true;
  }
  host_.SetFailure(true);
  host_.ProtectData();
  const std::string first =
      Translate(1048) +
      (loading ? Translate(246, Ru("Ошибка загрузки данных")) : Translate(250, Ru("Ошибка записи данных"))) + " :";
  const std::string second = Translate(4306) + console::util::IncludeBackslash(settings_.base_folder) + "*" + ".tmp";
  journal_.Log(first);
  journal_.Log(second);
  outcome.ok = false;
  outcome.messages.push_back(first + "\r\n" + second);
  return false;
}

void TreeStore::SetCheckTimes() {
  // A failed run records a time no file has, so the tree is never taken as current.
  struct_time_ = host_.Failure() ? std::nullopt : platform::FileTimeOf(StructFile());
  last_check_ = clock_.Now();
}

TreeOutcome TreeStore::SetupTreeNode(bool load) { return load ? Load() : Save(); }

TreeOutcome TreeStore::Load() {
  TreeOutcome outcome;
  loading_ = true;
  if (!WaitForOtherConsole(true, outcome)) {
    loading_ = false;
    return outcome;
  }
  const bool has_structure = platform::FileExists(StructFile());
  if (has_structure) {
    journal_.Log(Translate(1046) + StructFile());
    // A failure of the run before the load stays: a good tree does not undo it.
    const bool failed_before = host_.Failure();
    host_.SetFailure(true);
    auto content = platform::ReadWholeFile(StructFile());
    shared::Status built = content ? ReadStructure(model_, *content) : shared::Status(content.error());
    if (!built) {
      journal_.Log(built.error().Text());
      outcome.ok = false;
      outcome.messages.push_back(built.error().Text());
      first_uno_.reset();
      SetCheckTimes();
      model_.SetChanged(false);
      loading_ = false;
      return outcome;
    }
    if (platform::FileExists(ImageFile()) && !model_.Empty()) {
      journal_.Log(Translate(1046) + ImageFile());
      auto image = platform::ReadWholeFile(ImageFile());
      if (image) {
        host_.SetFailure(failed_before);
        ImageReadResult read = ReadImage(model_, *image, ImageFile(), clock_);
        for (const auto& message : read.messages) {
          journal_.Log(message);
          outcome.messages.push_back(message);
        }
        if (read.bad_uno) host_.SetFailure(true);
      }
    }
    if (platform::FileExists(CommentFile())) {
      journal_.Log(Translate(1046) + CommentFile());
      auto comments = platform::ReadWholeFile(CommentFile());
      if (comments) {
        for (const auto& message : ReadComments(model_, *comments, CommentFile())) outcome.messages.push_back(message);
      }
    }
    if (host_.Failure()) journal_.Log(Translate(1051) + ImageFile());
  } else {
    model_.Clear();
    FirstRun(outcome);
  }
  first_uno_ = model_.Empty() ? std::string() : model_.NodeUno(model_.First(), clock_);
  SetCheckTimes();
  model_.SetChanged(false);
  loading_ = false;
  return outcome;
}

void TreeStore::FirstRun(TreeOutcome& outcome) {
  model_.AddChild(kNoNode, Ru("Неоприходованная техника"), kKindDepartment);
  outcome.messages.push_back(
      Ru("Здравствуйте !\r\nСпасибо за Ваш интерес к программе учета оргтехники\r\nВ каталоге ") +
      settings_.base_folder + "\r\n" + Ru("созданы необходимые для работы файлы.") + "\r\n" +
      Ru("Перед началом работы создайте, пожалуйста, дерево") + "\r\n" +
      Ru("структуры Вашего предприятия (клавиша [Ins]).") + "\r\n");
  const char* const help[] = {
      "Несколько слов про резервное копирование данных :",
      "",
      "Файлы резервной копии *.bak создаются или раз в день или при изменении данных",
      "Файлы *.ba1-*.ba9 создаются раз в день как резервная копия соотв. *.bak-файла",
      "",
      "ВНИМАНИЕ ! При восстановлении данных из резервных копий НЕ ЗАБУДЬТЕ _УДАЛИТЬ_",
      "все файлы индексов *.MDX - они автоматически создадутся при запуске программы",
  };
  std::string text;
  for (const char* line : help) text += Ru(line) + "\r\n";
  (void)platform::ReplaceFile(console::util::IncludeBackslash(settings_.base_folder) + "help_rus.bak", text);
  outcome.question = Ru("Создать пример дерева структуры Вашего предприятия ?");
}

void TreeStore::CreateExampleTree() {
  const NodeHandle firm = model_.AddChild(kNoNode, Ru("Название Вашего предприятия"), kKindDepartment);
  const NodeHandle board = model_.AddChild(firm, Ru("Дирекция"), kKindDepartment);
  model_.AddChild(board, Ru("Иванов Иван Иванович"), kKindEmployee);
  const NodeHandle accounts = model_.AddChild(firm, Ru("Бухгалтерия"), kKindDepartment);
  model_.AddChild(accounts, Ru("Петров Петр Петрович"), kKindEmployee);
  model_.AddChild(accounts, Ru("Сидоров Сидор Сидорович"), kKindEmployee);
  model_.AddChild(firm, Ru("Для удаления используйте клавиши [Ctrl+DEL]"), kKindNote);
  model_.AddChild(firm, Ru("Прочие операции - правая клавиша мыши или меню \"Навигация\""), kKindNote);
  model_.SetChanged(true);
}

TreeOutcome TreeStore::Save() {
  TreeOutcome outcome;
  outcome.ok = false;
  if (host_.ProtectData() || !first_uno_ || model_.Empty()) return outcome;
  if (!WaitForOtherConsole(false, outcome)) return outcome;
  const NodeHandle first = model_.First();
  const std::string uno = model_.NodeUno(first, clock_);
  if (uno != *first_uno_) {
    const std::string& text = model_.Text(first);
    outcome.messages.push_back(Translate(1052) + " \"" + text + "\"\r\n" + Translate(1053) + ImageFile() + "\r\n" +
                               Translate(1054) + ImageFile() + ".sboi");
    journal_.Log(Translate(1052) + " \"" + text + "\"" + Ru(" в Other.dbf изм.с ") + *first_uno_ + Translate(1089) +
                 uno);
    const bool copied = host_.SubBackup(ImageFile(), ".sboi", true) && host_.SubBackup(CommentFile(), ".sboi", true) &&
                        host_.SubBackup(StructFile(), ".sboi", true);
    host_.SetFailure(true);
    if (!copied) return outcome;
  }
  first_uno_ = uno;
  host_.SaveSettings();

  const std::string files[] = {StructFile(), ImageFile(), CommentFile()};
  for (const auto& f : files) journal_.Log(Translate(1055) + f);
  ImageAndComments rest = FormatImageAndComments(model_, clock_);
  const std::string contents[] = {FormatStructure(model_), std::move(rest.image), std::move(rest.comments)};
  for (int i = 0; i < 3; ++i) {
    shared::Status written = platform::ReplaceFile(files[i] + ".tmp", contents[i]);
    if (!written) {
      // A ".tmp" left behind would make every console wait and fail.
      for (const auto& f : files) (void)platform::RemoveFile(f + ".tmp");
      host_.SetFailure(true);
      journal_.Log(written.error().Text());
      outcome.messages.push_back(written.error().Text());
      return outcome;
    }
  }
  for (const auto& f : files) {
    const std::string old = f + ".xxx";
    if (platform::FileExists(old)) (void)platform::RemoveFile(old);
    if (platform::FileExists(f)) (void)platform::RenameFile(f, old);
    (void)platform::RenameFile(f + ".tmp", f);
    if (platform::FileExists(f)) {
      (void)platform::RemoveFile(old);
      if (platform::FileExists(f + ".tmp")) (void)platform::RemoveFile(f + ".tmp");
    }
  }
  journal_.Log(Translate(1072));
  SetCheckTimes();
  model_.SetChanged(false);
  outcome.ok = true;
  return outcome;
}

TreeStore::Refresh TreeStore::CheckCurrentConfig() {
  if (loading_ || host_.ProtectData()) return Refresh::kNothing;
  const auto now = clock_.Now();
  if (DayTime(now) - DayTime(last_check_) < kCheckInterval) return Refresh::kNothing;
  if (platform::FileTimeOf(StructFile()) != struct_time_) return Refresh::kAskReload;
  last_check_ = now;
  return Refresh::kChecked;
}

std::string TreeStore::RefreshQuestion() { return Translate(251); }

TreeOutcome TreeStore::AnswerRefresh(bool reload) {
  TreeOutcome outcome;
  if (reload) {
    outcome = Load();
    host_.SetMultiUser();
  } else {
    host_.SetReadOnly();
  }
  host_.ProtectData();
  journal_.Log(Translate(1086) + ":" + host_.ProtectionLabel() + ". " + Translate(2032) + " " +
               settings_.computer_name);
  return outcome;
}

}  // namespace console::archive::tree
