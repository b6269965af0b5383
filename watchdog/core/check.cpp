/*
 * Walks the configured folders, reads each computer's configuration file and adds to the result
 * tree those whose latest change has not been reported before. StartCheck makes sure of the work
 * folder and hands over to CheckFiles, which goes folder by folder through CheckFolder and file by
 * file through CheckOneFile. What was reported is kept in garvel.ini as the key of the last change
 * line per file, so a second check stays quiet about the same change. The tree, the outcome
 * counters and the remembered keys are shared by all these steps, and WriteLog finally appends the
 * tree to the log.
 */
#include "watchdog/core/check.h"

#include <algorithm>
#include <optional>

#include "platform/api/append_file.h"
#include "platform/api/file_system.h"
#include "platform/api/file_times.h"
#include "platform/api/folder_files.h"
#include "platform/api/network_drive.h"
#include "platform/api/process_priority.h"
#include "shared/signature/make_signature.h"
#include "shared/text/codepage.h"
#include "shared/text/printable.h"
#include "shared/text/trim.h"
#include "shared/text/upper_case.h"
#include "shared/util/config_file_limit.h"
#include "watchdog/core/remembered_key.h"

namespace watchdog::core {

namespace {

using shared::ini::ProfileFile;
using shared::ini::ProfileView;
using shared::text::Printable;
using shared::text::Ru;

constexpr char kChangesSection[] = "Config_changes";
constexpr char kInfoSection[] = "Info";

// A separator is added only when the folder does not end with one, and an empty folder gives the
// name alone.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || platform::IsPathSeparator(folder.back())) return folder + name;
  return folder + platform::PathSeparator() + name;
}

// Gives an empty profile for a file that is too large or cannot be opened, so its readers get
// their default values instead of an error. RemoveStaleFiles uses it for the text of its question.
ProfileFile OpenConfig(const std::string& path) {
  if (const auto size = platform::FileSize(path); size && *size > shared::kMaxConfigFileBytes)
    return ProfileFile::FromText("");
  auto opened = ProfileFile::Open(path, ProfileFile::Mode::kReadOnly);
  if (opened) return std::move(*opened);
  return ProfileFile::FromText("");
}

template <typename Config>
void ReadParams(const Config& config, std::string (&params)[4]) {
  static const std::string kKeys[4] = {"Param_1", "Param_2", "Param_3", "Param_4"};
  for (int n = 0; n < 4; ++n) params[n] = std::string(config.ReadString(kInfoSection, kKeys[n], ""));
}

void Tell(const CheckHooks& hooks, const std::string& text) {
  if (hooks.message) hooks.message(text);
}

// A missing confirm hook counts as No.
bool Ask(const CheckHooks& hooks, const std::string& question) { return hooks.confirm && hooks.confirm(question); }

// The order of the rules decides: the first whose text occurs in the line wins, and later ones are
// not looked at. A rule with empty text is skipped because it would be found in every line.
const StringRule* FirstMatchingRule(const std::vector<StringRule>& rules, std::string_view line) {
  for (const StringRule& rule : rules)
    if (!rule.text.empty() && line.find(rule.text) != std::string_view::npos) return &rule;
  return nullptr;
}

}  // namespace

// Patterns are tried in table order, so "ADDED in Sharing" has to stand before "ADDED ", which
// would match the same lines. The search starts at the second character: a line that begins with
// "Modem" and has no other pattern gets kIconOther, while "=Modem" gets kIconModem.
int GetImage(std::string_view line) {
  struct Pattern {
    std::string_view text;
    int icon;
  };
  static constexpr Pattern kPatterns[] = {
      {" counter ", kIconCounter},      {"#$#$", kIconOther},   {"Remote_", kIconRemote},
      {"Modem", kIconModem},            {"ATTENTION! ", kIconWarning}, {"ADDED in Sharing", kIconShareAdded},
      {" SMART ", kIconSmart},          {"REMOVED ", kIconRemoved},    {"ADDED ", kIconAdded},
  };
  if (line.empty()) return kIconOther;
  for (const Pattern& pattern : kPatterns)
    if (line.find(pattern.text, 1) != std::string_view::npos) return pattern.icon;
  return kIconOther;
}

// Trimming removes the blanks left by empty parameters at the end: with only the first one set to
// "a", the text ends in "a" and not in three blanks.
std::string ComputerNodeText(const std::string& computer_name, const std::string (&params)[4]) {
  const std::string text = Ru("Компьютер :") + computer_name + Ru(", Пользователь :") + params[0] + " " + params[1] +
                           " " + params[2] + " " + params[3];
  return std::string(shared::text::Trim(text));
}

// A section whose listing fits the buffer is taken entry by entry. A longer one is read by keys
// cut to the buffer size; there keys differing only in case count as one, the first spelling is
// kept, and entries with an empty value are left out.
std::vector<ChangeLine> ReadChangeEntries(const ProfileView& config) {
  std::vector<ChangeLine> lines;
  // Nearly every file fits into the buffer: the section is then listed whole.
  if (config.KeyListingBytes(kChangesSection) <= shared::ini::kListingBufferBytes) {
    config.ForEachEntry(kChangesSection,
                        [&](std::string_view key, std::string_view value) { lines.push_back({key, value}); });
    return lines;
  }
  const std::vector<std::string_view> keys = config.ReadKeys(kChangesSection, shared::ini::kListingBufferBytes);
  std::vector<std::string> seen;
  for (const std::string_view key : keys) {
    std::string folded = shared::text::FoldCase(key);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
    seen.push_back(std::move(folded));
    const std::string_view value = config.ReadString(kChangesSection, key, "");
    if (!value.empty()) lines.push_back({key, value});
  }
  return lines;
}

std::vector<std::string> ReadChangeLines(const ProfileView& config) {
  std::vector<std::string> lines;
  for (const ChangeLine& line : ReadChangeEntries(config))
    lines.push_back(std::string(line.key) + "=" + std::string(line.value));
  return lines;
}

Watchdog::Watchdog(Settings& settings, std::string ini_path, std::string program_path, std::string window_caption,
                   const shared::Clock& clock, shared::text::DateTimeFormats formats)
    : settings_(settings),
      ini_path_(std::move(ini_path)),
      program_path_(std::move(program_path)),
      window_caption_(std::move(window_caption)),
      clock_(clock),
      formats_(std::move(formats)),
      smart_(settings.smart_file) {}

std::string Watchdog::Stamp() const { return shared::text::ShortDateLongTime(clock_.Now(), formats_); }

// Returning an empty outcome leaves ran false, by which the caller knows that no check took place:
// the user said No or the folder could not be created.
CheckOutcome Watchdog::StartCheck(ResultTree& tree, const CheckHooks& hooks) {
  if (settings_.use_work_dir && !platform::FolderExists(settings_.work_dir)) {
    if (!Ask(hooks, Ru("Создать каталог\r\n") + settings_.work_dir)) return {};
    if (!platform::CreateFolder(settings_.work_dir).ok()) {
      Tell(hooks, Ru("Ошибочный каталог\r\n") + settings_.work_dir);
      return {};
    }
  }
  return CheckFiles(tree, hooks);
}

CheckOutcome Watchdog::CheckFiles(ResultTree& tree, const CheckHooks& hooks) {
  CheckOutcome outcome;
  if (settings_.folders.empty()) {
    Tell(hooks, Ru("Для заполнения перечня каталогов нажмите на кнопку \"Добавить\""));
    return outcome;
  }
  // Set only once there are folders to check; from here on the run goes through to its closing
  // line, whatever fails in between.
  outcome.ran = true;
  // The code file may have been changed in the settings since the last check.
  smart_ = SmartNames(settings_.smart_file);

  // The lowered priority lasts as long as this object. It is reset before the background hook is
  // told false, so the hook hears of the end once it has happened.
  std::optional<platform::LowestPriority> background;
  if (settings_.low_priority) {
    background.emplace();
    if (hooks.background) hooks.background(true);
  }

  // The index of the opening line marks where this run begins in a tree that may already hold
  // nodes.
  outcome.first_node = tree.Add(-1, Ru("Начало проверки ") + Stamp());

  // A garvel.ini that cannot be read still lets the check run; it then reports every
  // file with change lines, as a first check does.
  auto opened = ProfileFile::Open(ini_path_);
  ProfileFile remembered = opened ? std::move(*opened) : ProfileFile::FromText("");
  if (!opened) outcome.write_error = opened.error().Text();

  for (size_t i = 0; i < settings_.folders.size(); ++i) {
    CheckFolder(i, tree, hooks, outcome, remembered);
    // Written after every folder rather than every file: the flush replaces the whole
    // file safely, and an interrupted check only reports that folder's files again.
    if (opened) {
      const shared::Status saved = remembered.Flush();
      if (!saved.ok()) outcome.write_error = saved.error().Text();
    }
  }

  // CheckFolder leaves its last drive connected, so it is released here after the final folder.
  if (settings_.map_work_drive) platform::DisconnectDrive(DriveText(settings_.work_drive));
  tree.Add(-1, Ru("Окончание проверки ") + Stamp() + Ru(", проверено ") + std::to_string(outcome.files_checked) +
                   Ru(" конф.") + Ru(", обнаружено нарушителей : ") + std::to_string(outcome.violators));
  smart_.Free();
  if (background) {
    background.reset();
    if (hooks.background) hooks.background(false);
  }

  // Two nodes, the opening and the closing line, are there in any run. With first_node 5 and 7
  // nodes the difference is 2 and nothing was found; an eighth node makes it a finding.
  outcome.findings = tree.size() - outcome.first_node > 2;
  if (tree.size() > 2 && !settings_.log_file_name.empty()) {
    const shared::Status logged = WriteLog(tree);
    if (!logged.ok()) outcome.write_error = logged.error().Text();
  }
  return outcome;
}

void Watchdog::CheckFolder(size_t index, ResultTree& tree, const CheckHooks& hooks, CheckOutcome& outcome,
                           ProfileFile& remembered) {
  const std::string listed = settings_.folders[index].path;
  std::string folder = listed;
  // Only network paths, those starting with two backslashes, are mapped. The drive is freed first
  // because the previous folder may still hold it. If the connection fails, the message is given
  // and the folder is read by its own path.
  if (settings_.map_work_drive && listed.starts_with("\\\\")) {
    const std::string drive = DriveText(settings_.work_drive);
    platform::DisconnectDrive(drive);
    if (platform::ConnectDrive(drive, listed).ok())
      folder = drive;
    else
      Tell(hooks, Ru("Не могу назначить ") + drive + "=" + Printable(listed));
  }

  platform::FolderListing listing = platform::ListFolder(folder);
  if (listing.error) {
    // Not "Неверный каталог": the files are there, the check cannot see them.
    ++outcome.unreadable_folders;
    const std::string text = Ru("Ошибка чтения каталога ") + Printable(listed) + " : " + Printable(listing.error->message);
    Tell(hooks, text);
    tree.Add(-1, text);
    return;
  }
  // These files cannot be opened by name, so they are listed and counted as not checked but do not
  // enter the file count of the folder.
  for (const std::string& shown : listing.unnamed) {
    ++outcome.not_checked;
    tree.Add(-1, Ru("Файл с нечитаемым именем не проверен : ") + JoinPath(listed, shown));
  }
  std::vector<std::string> names = std::move(listing.files);
  if (settings_.delete_old) names = RemoveStaleFiles(listed, folder, std::move(names), tree, hooks);
  // Also reached when RemoveStaleFiles has removed the last file. The stored count of the folder
  // stays as it was.
  if (names.empty()) {
    const std::string text = Ru("Неверный каталог ") + Printable(listed);
    Tell(hooks, text);
    tree.Add(-1, text);
    return;
  }

  // Stays -1 until CheckOneFile reports the first file, so a folder without news gets no node of
  // its own.
  int folder_node = -1;
  const int files = static_cast<int>(names.size());
  for (int j = 0; j < files; ++j) {
    ++outcome.files_checked;
    if (CheckOneFile(listed, folder, names[static_cast<size_t>(j)], folder_node, tree, remembered, outcome))
      ++outcome.violators;
    if (hooks.progress)
      hooks.progress(CheckProgress{static_cast<int>(index) + 1, static_cast<int>(settings_.folders.size()), j + 1, files});
  }

  if (index >= settings_.folders.size()) return;  // the list changed while events were processed
  // The number compared and stored is the one after stale files were removed: with 10 stored, 12
  // listed and 3 removed, the tree says the count fell from 10 to 9.
  const long old_count = settings_.folders[index].count;
  if (files != old_count) {
    tree.Add(-1, Ru("Число файлов в ") + listed + (files > old_count ? Ru(" увеличилось") : Ru(" уменьшилось")) +
                     Ru(" с ") + std::to_string(old_count) + Ru(" до ") + std::to_string(files));
    settings_.folders[index].count = files;
  }
}

// Returns the names still to be checked. Files are reached through folder, which may be the mapped
// drive, while the tree shows the listed path.
std::vector<std::string> Watchdog::RemoveStaleFiles(const std::string& listed, const std::string& folder,
                                                    std::vector<std::string> names, ResultTree& tree,
                                                    const CheckHooks& hooks) {
  // Whole days are compared, not hours: with a limit of 30 on day 1000 the border is day 970. A
  // file written on day 970 is kept, one from day 969 is stale.
  const int limit_day = shared::text::DayNumber(clock_.Now()) - settings_.delete_old_value;
  std::vector<std::string> kept;
  for (std::string& name : names) {
    const std::string path = JoinPath(folder, name);
    const auto written = platform::FileTimeOf(path);
    if (!written) continue;  // gone since the listing
    const shared::text::DateTime local = platform::LocalDateTime(*written);
    if (shared::text::DayNumber(local) >= limit_day) {
      kept.push_back(std::move(name));
      continue;
    }
    // Without the silent setting the file is opened for its computer, user and registration date,
    // and the question decides. No, or no confirm hook, keeps the file.
    bool remove = settings_.delete_old_silence;
    if (!remove) {
      const ProfileFile config = OpenConfig(path);
      std::string params[4];
      ReadParams(config, params);
      remove = Ask(hooks, Printable(path) + "\r\n" + Ru("Компьютер : ") +
                              Printable(config.ReadString(kInfoSection, "Computer_Name", "")) +
                              Ru(",посл.регистрация : ") + Printable(config.ReadString(kInfoSection, "Record_Date", "")) +
                              " " + Printable(params[0] + " " + params[1] + " " + params[2] + " " + params[3]) + "\r\n" +
                              Ru("Дата последнего изменения файла - ") +
                              shared::text::ShortDateLongTime(local, formats_) + "\r\n" +
                              Ru("Удалить файл конфигурации ?"));
    }
    if (!remove) {
      kept.push_back(std::move(name));
      continue;
    }
    if (settings_.delete_old_copy) {
      const std::string copy = JoinPath(settings_.delete_old_copy_path, name);
      (void)platform::CopyFile(path, copy);
      if (platform::FileExists(copy)) (void)platform::RemoveFile(path);
    } else {
      (void)platform::RemoveFile(path);
    }
    if (platform::FileExists(path)) {
      kept.push_back(std::move(name));  // still there: it is checked like any other
      continue;
    }
    tree.Add(-1, Ru("Удален файл ") + JoinPath(listed, name));
  }
  return kept;
}

// Returns true when the file is a violator, that is, when it got a computer node. The node carries
// the listed path even if the file was read from the mapped drive or from a work copy.
bool Watchdog::CheckOneFile(const std::string& listed, const std::string& folder, const std::string& name,
                            int& folder_node, ResultTree& tree, ProfileFile& remembered, CheckOutcome& outcome) {
  const std::string node_file = JoinPath(listed, name);
  std::string read_path = JoinPath(folder, name);
  // Decided before the copy: such a file is not even copied.
  if (const auto size = platform::FileSize(read_path); size && *size > shared::kMaxConfigFileBytes) {
    ++outcome.not_checked;
    tree.Add(-1, Ru("Файл слишком велик для файла конфигурации (") + std::to_string(*size) +
                     Ru(" байт), не проверен : ") + node_file);
    return false;
  }
  std::string copy;
  if (settings_.use_work_dir) {
    copy = JoinPath(settings_.work_dir, name);
    // A leftover copy of the same name goes first, so that a failed copy does not lead to an old
    // file being read. With the work folder off, copy stays empty and the guard below has nothing
    // to remove.
    if (platform::FileExists(copy)) (void)platform::RemoveFile(copy);
    if (!platform::CopyFile(read_path, copy).ok()) {
      ++outcome.not_checked;
      tree.Add(-1, Ru("Ошибка копирования файла ") + name + Ru(" во временный каталог"));
    }
    read_path = copy;
  }
  struct WorkCopy {
    const std::string& path;
    ~WorkCopy() {
      if (!path.empty()) (void)platform::RemoveFile(path);
    }
  } work_copy{copy};

  auto opened = ProfileView::Open(read_path);
  // Counted as unread only while the file is still there; one that has vanished goes on as an
  // empty configuration.
  if (!opened && platform::FileExists(read_path)) {
    ++outcome.not_checked;
    tree.Add(-1, Ru("Ошибка чтения файла ") + node_file + " : " + opened.error().message);
    return false;
  }
  const ProfileView config = opened ? std::move(*opened) : ProfileView();
  std::vector<ChangeLine> lines = ReadChangeEntries(config);
  std::string signature_line;  // the file's own line when its signature is missing or wrong
  if (!settings_.no_signature_check) {
    static const std::string kNoSignature = Ru("(Нет подписи)");
    static const std::string kBadSignature = Ru("=Garvel : нет или неверна подпись файла ");
    const std::string signature = shared::signature::MakeSignature(config);
    // A missing signature reads as kNoSignature and so fails the same comparison as a wrong one.
    if (signature != config.ReadString(shared::signature::kSignatureSection, "0", kNoSignature)) {
      // The added line has the form of a change entry, time stamp, "=" and text, and is split at
      // its first "=". Being last in the list, it supplies the key and the day used below.
      signature_line = Stamp() + kBadSignature + signature;
      const size_t equals = signature_line.find('=');
      lines.push_back({std::string_view(signature_line).substr(0, equals),
                       std::string_view(signature_line).substr(equals + 1)});
    }
  }
  if (lines.empty()) return false;
  // The last entry stands for the newest change; its key alone decides whether the file is news,
  // so changes in earlier entries go unnoticed while it stays the same.
  const std::string key(shared::text::Trim(lines.back().key));
  const std::string remembered_name = RememberedKey(name);
  const std::string remembered_key = RememberedKey(key);
  // A missing or wrong signature is reported at every check, also at one that runs
  // within the second of the last report and so gives its line the same key.
  if (signature_line.empty() && std::string_view(remembered_key).substr(0, shared::ini::kMaxValueLength) ==
                                    remembered.ReadString(folder, remembered_name, ""))
    return false;
  remembered.WriteString(folder, remembered_name, remembered_key);
  const size_t blank = key.find(' ');
  // The day is the part of the key before its first blank: "01.02.2024 10:20:30" gives
  // "01.02.2024". A key without a blank gives an empty day, and the file is then reported by its
  // computer node alone.
  const std::string day(shared::text::Trim(std::string_view(key).substr(0, blank == std::string::npos ? 0 : blank)));

  if (folder_node < 0) folder_node = tree.Add(-1, listed, kIconFolder, kNoMark, node_file);
  std::string params[4];
  ReadParams(config, params);
  const int computer =
      tree.Add(folder_node, ComputerNodeText(std::string(config.ReadString(kInfoSection, "Computer_Name", "?")), params),
               kIconComputer, kNoMark, node_file);
  if (day.empty()) return true;
  for (const ChangeLine& entry : lines) {
    const std::string line = std::string(entry.key) + "=" + std::string(entry.value);
    // Only lines of the same day as the last entry are shown; older ones are passed over.
    if (!line.starts_with(day)) continue;
    // Rules are matched against the decoded text the user sees, whereas the icon is chosen from
    // the raw line.
    std::string shown = smart_.DecodeSMART(line);
    int mark = kNoMark;
    if (const StringRule* rule = FirstMatchingRule(settings_.rules, shown)) {
      // An ignored line is left out, but the computer node already stands, so the file still
      // counts as a violator.
      if (rule->mode == kIgnore) continue;
      mark = kMarkRuleMatched;
      if (rule->mode == kMark) tree[computer].mark = kMarkFlagged;
      if (rule->mode == kExpand) tree[computer].expand = true;
    }
    tree.Add(computer, std::move(shown), GetImage(line), mark, node_file);
  }
  return true;
}

shared::Status Watchdog::WriteLog(const ResultTree& tree) const {
  std::string text;
  // The heading is written only for a new log, so the file is looked for before it is opened for
  // appending.
  if (!platform::FileExists(settings_.log_file_name)) text = window_caption_ + "\r\n" + program_path_ + "\r\n\r\n";
  for (int node : tree.TreeOrder()) text += tree[node].text + "\r\n";
  // The blank line separates this run from the next one in the log.
  text += "\r\n";
  auto log = platform::AppendFile::Open(settings_.log_file_name);
  if (!log) return log.error();
  return log->Append(text);
}

}  // namespace watchdog::core
