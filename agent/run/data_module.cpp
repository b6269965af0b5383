/*
 * Carries out one inventory run: it loads settings, finds out who and where the computer is, opens
 * its earlier record, updates it and delivers it. DataModule1Create calls the steps in a fixed
 * order, since later ones use members that earlier ones have set, such as exe_folder_, file_name_,
 * memory_ and config_path_. Collect compares new values with those still in config_ and gathers
 * messages in changes_, which go into the record near its end. config_ is edited in memory;
 * WriteOut puts the record on disk, once halfway as an interim copy and once at the end.
 */
#include "agent/run/data_module.h"

#include <algorithm>

#include "agent/changes/run_logs.h"
#include "agent/network/ftp_delivery.h"
#include "agent/network/ftp_target.h"
#include "agent/network/identity.h"
#include "platform/api/abandoned_temporaries.h"
#include "platform/api/crash_point.h"
#include "platform/api/file_system.h"
#include "platform/api/program_folders.h"
#include "platform/api/streamed_replace.h"
#include "shared/ini/numbered_keys.h"
#include "shared/signature/make_signature.h"
#include "shared/text/codepage.h"
#include "shared/text/dos_name.h"
#include "shared/text/upper_case.h"

namespace agent::run {
namespace {

using shared::text::Ru;
using shared::text::UpperCaseLatin;

constexpr long long kMaxConfigFileSize = 60000;
constexpr char kRunKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Upper case as the system raises names: every letter of code page 1251.
std::string Upper(std::string_view text) { return shared::text::FoldCase(text); }

// base() of the reverse iterator points just behind the last separator; without a separator it is
// the start, so the whole path comes back.
std::string FileNameOf(const std::string& path) {
  const auto slash = std::find_if(path.rbegin(), path.rend(), platform::IsPathSeparator);
  return std::string(slash.base(), path.end());
}

// Keeps the separator at the end, so callers can append a file name directly.
std::string FolderOf(const std::string& path) { return path.substr(0, path.size() - FileNameOf(path).size()); }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

TDataModule1::TDataModule1(platform::Machine& machine, collect::Collectors& collectors,
                           std::vector<std::string> arguments)
    : machine_(machine), collectors_(collectors), arguments_(std::move(arguments)) {}

std::string TDataModule1::QorGetUserName() {
  const auto name = machine_.identity().UserName();
  return name && !name->empty() ? Upper(name->substr(0, 255)) : "Unknown user";
}

std::string TDataModule1::GetTEMPdir() {
  std::string temp = machine_.identity().TempPath().value_or("C:\\");
  if (const auto short_form = machine_.identity().ShortPath(temp)) temp = *short_form;
  if (temp.empty() || !platform::IsPathSeparator(temp.back())) temp += platform::PathSeparator();
  return temp;
}

std::string TDataModule1::ConvertToDOS(std::string name) { return shared::text::ConvertToDOS(std::move(name)); }

// Settings may hold Windows separators; elsewhere they are changed just before a path is used,
// while output_dir_ itself keeps them.
std::string TDataModule1::LocalPath(const std::string& path) const {
  if (platform::PathSeparator() == '\\') return path;
  std::string local = path;
  std::replace(local.begin(), local.end(), '\\', platform::PathSeparator());
  return local;
}

std::string TDataModule1::Now() const {
  return shared::text::ShortDateLongTime(machine_.clock().Now(), machine_.date_time_formats());
}

std::string TDataModule1::SettingsPath() const {
  const std::string exe_name = FileNameOf(exe_path_);
  // Without a dot rfind gives npos and the whole name stays, so mevrix.exe and mevrix both lead to
  // mevrix.ini.
  const std::string base = exe_name.substr(0, exe_name.rfind('.'));
  const std::string beside = exe_folder_ + base + ".ini";
  if (machine_.windows() != nullptr) return beside;
  // An installed agent lives in a folder its user cannot write (/usr/bin): its settings
  // are the system's. A settings file beside it still wins, as on a read-only share.
  if (platform::FileExists(beside) || platform::FolderTakesFiles(exe_folder_)) return beside;
  std::string root = machine_.LinuxRoot();
  if (root.empty() || root.back() != '/') root += '/';
  return root + "etc/" + base + "/" + base + ".ini";
}

// Returns 1 when the settings or the record cannot be opened, 2 when the final write fails, and 0
// also when RunMode or Identity ends the run early on purpose.
int TDataModule1::DataModule1Create() {
  if (!StartUp()) return 1;
  if (!RunMode()) return 0;
  if (!Identity()) return 0;
  if (!OpenConfigFile()) return 1;
  Collect();
  return CloseAndDeliver() ? 0 : 2;
}

bool TDataModule1::StartUp() {
  user_ = QorGetUserName();
  exe_path_ = machine_.identity().ExecutablePath();
  exe_folder_ = FolderOf(exe_path_);
  settings_path_ = SettingsPath();

  auto settings_file = shared::ini::ProfileFile::Open(settings_path_);
  if (!settings_file.ok()) {
    machine_.dialogs().ShowMessage("ERROR of creation " + settings_path_);
    return false;
  }
  settings_ = ReadAgentSettings(*settings_file, exe_folder_ + "DATE" + platform::PathSeparator());

  // An empty Autor marks settings that have not been rewritten yet; the greeting names the output
  // folder, with an FTP password masked.
  if (settings_.autor.empty()) {
    const std::string crlf = "\r\n";
    const std::string shown_output =
        network::IsFtpTarget(settings_.output_dir) ? network::MaskFtpPassword(settings_.output_dir) : settings_.output_dir;
    machine_.dialogs().ShowMessage(Ru("Здравствуйте !") + crlf + crlf + Ru("Программа сбора данных о компьютере ") +
                                   kVersionSuffix + crlf + Ru("Выходные данные будут записаны в :") + crlf +
                                   shown_output + crlf + Ru("согласно установок из :") + crlf + settings_path_ +
                                   crlf + crlf + kAuthorLine);
  }
  if (settings_.clear_this_file) {
    RewriteAgentSettings(*settings_file, settings_, exe_path_ + " " + kVersionSuffix, kAuthorLine);
    (void)settings_file->Flush();
    // An FTP target has no local folder to create. The separator at the end goes first, and a path
    // made of it alone is skipped.
    if (!network::IsFtpTarget(settings_.output_dir)) {
      std::string folder = LocalPath(settings_.output_dir);
      if (!folder.empty() && platform::IsPathSeparator(folder.back())) folder.pop_back();
      if (!folder.empty()) (void)platform::CreateFolder(folder);
    }
  }
  return true;
}

// Gives false when the run should end here. In mode 1 a start without /SMART only registers the
// agent in the user's Run key; Windows then starts it with /SMART at logon, and that run goes on
// to collect. Mode 2 removes the entry and collects at once.
bool TDataModule1::RunMode() {
  auto& registry = machine_.registry();
  if (settings_.run_mode == 1) {
    if (!arguments_.empty() && UpperCaseLatin(arguments_.front()) == "/SMART") return true;
    std::string command = "\"" + exe_path_ + "\" /SMART";
    for (const std::string& argument : arguments_) command += " " + argument;
    if (registry.CreateKey(platform::RegRoot::kCurrentUser, kRunKey)) {
      registry.WriteValue(platform::RegRoot::kCurrentUser, kRunKey, "Mevrix", platform::RegValue::String(command));
    }
    return false;
  }
  if (settings_.run_mode == 2 && registry.KeyExists(platform::RegRoot::kCurrentUser, kRunKey) &&
      registry.ReadValue(platform::RegRoot::kCurrentUser, kRunKey, "Mevrix")) {
    registry.DeleteValue(platform::RegRoot::kCurrentUser, kRunKey, "Mevrix");
  }
  return true;
}

// Settles the names of computer and record and creates memory_. False means that no usable address
// was found and NoBadMACaddr forbids a substitute; the run then ends without a record.
bool TDataModule1::Identity() {
  const auto computer = machine_.identity().ComputerName();
  computer_ = computer && !computer->empty() ? Upper(computer->substr(0, 30)) : "UNKNOWN";
  primary_ = network::GetMacList(machine_.network().AdapterAddresses(), mac_list_);
  real_address_ = primary_ != network::kNoAddress;
  if (!real_address_) {
    if (settings_.no_bad_mac_addr) return false;
    // The substitute has at most twelve characters: the computer's name, cut or filled up from
    // kNoAddress.
    primary_ = (computer_.substr(0, 12) + network::kNoAddress).substr(0, 12);
  }

  const int mode = settings_.mac_addr_to_file_name;
  if (mode == 0) {
    // max guards the cast: a negative limit would become a huge size and keep the whole name.
    file_name_ = computer_.substr(0, static_cast<size_t>(std::max(0, settings_.max_name_length)));
  } else if (mode == 2) {
    // The executable's name with its extension (if any) replaced: mevrix.exe and mevrix give mevrix.dat.
    const std::string exe_name = FileNameOf(exe_path_);
    file_name_ = exe_name.substr(0, exe_name.rfind('.')) + ".dat";
  } else if (mode >= 11 && mode <= 19 && arguments_.size() >= static_cast<size_t>(mode - 10)) {
    // Mode 11 takes the first argument and mode 19 the ninth; with too few arguments the address
    // names the file.
    file_name_ = arguments_[static_cast<size_t>(mode - 11)];
  } else {
    file_name_ = primary_;
  }
  if (settings_.dos_file_name) file_name_ = ConvertToDOS(file_name_);

  memory_.emplace(machine_.registry(), settings_.hklm, FileNameOf(exe_path_), machine_.clock(),
                  machine_.date_time_formats());
  memory_->CheckRegValue(changes_, "File_Name", file_name_, true);

  // StartDelay counts seconds: 3 gives 30 sleeps of 100 ms.
  for (int i = 0; i < 10 * settings_.start_delay; ++i) machine_.Sleep(100);
  return true;
}

// Opens a record whose folder also takes writes; either failure gives nullopt, which sends
// OpenConfigFile from the target to a temporary copy.
std::optional<shared::ini::ProfileFile> TDataModule1::OpenAndTest(const std::string& path) {
  auto file = OpenInMemory(path);
  if (!file.ok()) return std::nullopt;
  // The write test: a replacement of the file is begun beside it and dropped, so the
  // folder is known to take the final write while the file keeps its signed content.
  if (!platform::StreamedReplacement::Begin(path).ok()) return std::nullopt;
  platform::CrashPoint("agent.after_write_test");
  // What a killed earlier run of this computer left beside its file goes; the files of
  // the other computers in a shared folder are never looked at.
  (void)platform::RemoveAbandonedTemporaries(FolderOf(path), FileNameOf(path));
  return std::move(*file);
}

shared::Result<shared::ini::ProfileFile> TDataModule1::OpenInMemory(const std::string& path) {
  // Read-only: nothing the run changes reaches the disk but through WriteOut.
  return shared::ini::ProfileFile::Open(path, shared::ini::ProfileFile::Mode::kReadOnly);
}

// Returns the text to write. With signing on it also changes the passed file, which gets the
// signature keys; the sum is taken before they are written.
std::string TDataModule1::SignedText(shared::ini::ProfileFile& file) const {
  if (settings_.signature) {
    platform::CrashPoint("agent.before_sign");
    // The keys below go to the first section named Signature in any case, but only a
    // name that holds "Signature" as written is left out of the sum: a hand-edited
    // "[SIGNATURE]" would make every signature of this file wrong, so it gives way to
    // a section of the right name.
    for (const std::string& name : file.ReadSections()) {
      if (shared::text::EqualNoCase(name, shared::signature::kSignatureSection) &&
          name.find(shared::signature::kSignatureSection) == std::string::npos) {
        file.EraseSection(name);
        break;
      }
    }
    // Signed as every reader will see the text that goes to disk, not as it stands in memory.
    const std::string signature = shared::signature::MakeSignature(shared::ini::ProfileFile::FromText(file.Text()));
    file.WriteString(shared::signature::kSignatureSection, "0", signature);
    file.WriteString(shared::signature::kSignatureSection, "1", config_path_ + " " + Now());
    platform::CrashPoint("agent.after_sign");
  }
  return file.Text();
}

shared::Status TDataModule1::WriteOut(shared::ini::ProfileFile& file) {
  const std::string text = SignedText(file);
  platform::CrashPoint("agent.before_write");
  const shared::Status written = platform::ReplaceFile(config_path_, text);
  platform::CrashPoint("agent.after_write");
  return written;
}

// Chooses the file the run works on. An FTP record is fetched to the temporary folder; otherwise
// the target itself is used, and when it fails the write test, a temporary copy. A filled
// temp_copy_ is how CloseAndDeliver later knows that the record must still be moved.
bool TDataModule1::OpenConfigFile() {
  ftp_ = network::IsFtpTarget(settings_.output_dir);
  temp_folder_ = GetTEMPdir();
  const std::string& temp = temp_folder_;
  if (ftp_) {
    temp_copy_ = temp + file_name_;
    auto client = machine_.NewFtpClient();
    network::FtpDelivery ftp(*client);
    if (ftp.FtpOpen(settings_.output_dir)) {
      (void)network::DownloadWithRetries([&] { return ftp.FtpGet(file_name_, temp_copy_); });
    }
    ftp.FtpClose();
    auto opened = OpenInMemory(temp_copy_);
    if (!opened.ok()) {
      machine_.dialogs().ShowMessage("ERROR of creation " + temp_copy_);
      return false;
    }
    config_path_ = temp_copy_;
    config_.emplace(std::move(*opened));
    return true;
  }

  output_dir_ = settings_.output_dir;
  const std::string& letter = settings_.map_net_disk;
  // Maps a drive only for a network path (two leading backslashes) and a setting such as "X:".
  if (output_dir_.rfind("\\\\", 0) == 0 && letter.size() == 2 && letter[1] == ':') {
    // Frees the letter first, since a letter in use cannot be mapped. If mapping fails, the
    // network path is used as it stands.
    machine_.network().CancelDrive(letter);
    if (machine_.network().MapDrive(letter, output_dir_).ok()) {
      output_dir_ = letter + "\\";
      mapped_ = true;
    }
  }
  const std::string target = LocalPath(output_dir_ + file_name_);
  // An oversized record is replaced by a new one; if it cannot be deleted, the run reports that
  // and goes on with it.
  if (const auto size = platform::FileSize(target); size && static_cast<long long>(*size) > kMaxConfigFileSize) {
    const std::string shown = output_dir_ + file_name_;
    if (platform::RemoveFile(target).ok()) {
      changes_.push_back("File size error :" + shown + ", new created");
    } else {
      changes_.push_back("File size error :" + shown + ", please - delete file !");
    }
  }
  if (platform::FolderExists(target)) {
    machine_.dialogs().ShowMessage("ERROR of creation " + target);
    return false;
  }
  config_ = OpenAndTest(target);
  if (config_) {
    config_path_ = target;
    return true;
  }
  temp_copy_ = temp + file_name_;
  // Brings the earlier record along, so that comparisons still have old values. What a failed copy
  // left behind is removed, lest a partial record be read as the whole.
  if (platform::FileExists(target) && !platform::CopyFile(target, temp_copy_).ok()) {
    (void)platform::RemoveFile(temp_copy_);
  }
  config_ = OpenAndTest(temp_copy_);
  if (!config_) {
    machine_.dialogs().ShowMessage("File Creation\\Write error");
    machine_.dialogs().ShowMessage("ERROR of creation " + temp_copy_);
    return false;
  }
  config_path_ = temp_copy_;
  return true;
}

// Puts a value between two CheckAlarm calls: the first, with 0, runs while config_ still holds the
// old value, the second, with 1, after the new one is in. Without compare the value is stored and
// the second call left out.
void TDataModule1::WriteCompared(const char* section, const std::string& key, const std::string& value,
                                 bool compare) {
  alarm_.CheckAlarm(changes_, *config_, 0, key, section);
  config_->WriteString(section, key, value);
  if (compare) alarm_.CheckAlarm(changes_, *config_, 1, key, section);
}

// Fills the record in an order that later steps rely on: the version test precedes the writing of
// Param_0, the drives precede the lists that use their sizes, and the config changes are written
// after the last message has been added to changes_.
void TDataModule1::Collect() {
  auto& file = *config_;
  // E.1: a file of another agent version starts afresh, but keeps its inventory number.
  if (!Contains(file.ReadString("Info", "Param_0", ""), kVersionSuffix)) {
    // Read before the loop, which erases Info with the number in it.
    const std::string inventory = file.ReadString("Info", "InventoryNumber", "");
    for (const char* section : {"Info", "Computer", "Current_Config", "Windows_Devices", "Windows_Updates",
                                "Windows_StartUp", "Windows_Soft", "Remote_Access", "Sharing", "Mevrix_Log",
                                "Config_changes", "History", "smart", "S.M.A.R.T.", "Post_Accounts"}) {
      file.EraseSection(section);
    }
    if (!inventory.empty()) file.WriteString("Info", "InventoryNumber", inventory);
  }
  // E.2
  for (const auto& [section, value] : settings_.module_entries) {
    if (value == 2) file.EraseSection(section);
  }
  // E.3
  WriteCompared("Info", "MAC_Addr", primary_);
  for (size_t i = 1; i < mac_list_.size(); ++i) WriteCompared("Info", "MAC_Addr" + std::to_string(i), mac_list_[i]);
  // A substitute made from the computer's name is not remembered as an address.
  if (real_address_) memory_->CheckRegValue(changes_, "MAC_Addr", primary_, true);
  // E.4
  file.WriteString("Info", "Current_User_Name", user_);
  file.WriteString("Info", "Computer_Name", computer_);
  // E.5: the lookup may never return, and its guard then ends the run, so what is
  // written so far goes to disk first (a computer whose lookup always hangs still has
  // its file), signed as a finished run signs it; the run's own file stays in memory.
  {
    shared::ini::ProfileFile so_far = shared::ini::ProfileFile::FromText(file.Text());
    (void)WriteOut(so_far);
  }
  platform::CrashPoint("agent.before_host_lookup");
  const std::string host = network::GuardedHostLookup(machine_);
  // An empty or one-character answer is not stored; IP_Addr then stays as it was.
  if (host.size() > 1) file.WriteString("Info", "IP_Addr", host);
  // E.6
  const size_t before_system = changes_.size();
  WriteCompared("Info", "System", collectors_.OperatingSystem(), settings_.windows_counters_alarms);
  // A message about System in this run switches list comparison off, so the lists are not compared
  // across a change of system.
  list_comparison_ = settings_.windows_counters_alarms && changes_.size() == before_system;
  // E.7
  std::string inventory = file.ReadString("Info", "InventoryNumber", "");
  if (arguments_.size() == 1 && arguments_.front() == Ru("№")) {
    const auto entered = machine_.dialogs().InputBox("Mevrix", Ru("Инвентарный номер :"),
                                                     inventory.empty() ? Ru("Компьютер №") : inventory);
    if (entered) {
      inventory = *entered;
      file.WriteString("Info", "InventoryNumber", inventory);
    } else {
      // Cancelling clears the local copy only: the record keeps its number and the check below is
      // skipped.
      inventory.clear();
    }
  }
  if (!inventory.empty()) memory_->CheckRegValue(changes_, "InventoryNumber", inventory, true);
  // E.8
  file.WriteString("Info", "Param_0", exe_path_ + kVersionSuffix);
  int next_param = 1;
  if (!arguments_.empty() && arguments_.front() != Ru("№")) {
    for (const std::string& argument : arguments_) {
      // /SMART takes no number: /SMART A B gives Param_1 = A and Param_2 = B.
      if (argument == "/SMART") continue;
      file.WriteString("Info", "Param_" + std::to_string(next_param++), argument);
    }
  }
  // next_param is the first number not used now, so keys left by a run with more arguments go.
  shared::ini::ClearParam(file, "Info", next_param, "Param_");
  // E.9
  const auto now = machine_.clock().Now();
  file.WriteString("Info", "Record_Date", shared::text::RecordDate(now));
  memory_->WriteRegValue(changes_, "Last scan",
                         file.ReadString("Info", "Record_Date", "") + " " +
                             shared::text::LongTime(now, machine_.date_time_formats()),
                         false, false);
  // E.10
  const std::string bios = collectors_.Bios();
  WriteCompared("Computer", "BIOS", bios, bios.rfind("Block", 0) != 0);
  // E.11
  platform::CrashPoint("agent.before_clock");
  const collect::ProcessorInfo cpu = collectors_.Processor();
  platform::CrashPoint("agent.after_clock");
  std::string cpu_text;
  // Below 586 the text comes from type and level alone: type 486 with level 4 gives "486 model,
  // Intel Compat.".
  if (cpu.type < 586) {
    cpu_text = std::to_string(cpu.type) + " model" + (cpu.level < 10 ? ", Intel Compat." : "");
  } else {
    memory_->CheckCPUclock(changes_, cpu.mhz);
    if (cpu.count >= 2) cpu_text = std::to_string(cpu.count) + "x ";
    for (const std::string& piece : cpu.pieces) cpu_text += piece;
    // With the alarm off the clock is stored uncompared, so measured differences raise no message
    // here.
    if (settings_.cpu_speed_alarm) {
      WriteCompared("Computer", "CPU_Freq_in_MHz", std::to_string(cpu.mhz));
    } else {
      file.WriteInteger("Computer", "CPU_Freq_in_MHz", cpu.mhz);
    }
  }
  WriteCompared("Computer", "CPU", cpu_text);
  // E.12
  WriteCompared("Computer", "Memory_in_Mb", std::to_string(collectors_.MemoryMb()));
  // E.13
  const int smart = settings_.Module("S.M.A.R.T.");
  if (smart >= 2) {
    file.EraseSection("S.M.A.R.T.");
  } else if (smart == 1) {
    collectors_.Smart(file, changes_);
  }
  // E.14
  const collect::DriveScan drives =
      collectors_.Drives(settings_.min_drv, settings_.max_drv, settings_.free_alarm_percent);
  WriteCompared("Computer", "Total_HDD_in_Mb", std::to_string(drives.total_hdd_mb));
  for (int n = settings_.min_drv; n <= settings_.max_drv; ++n) {
    // lines starts at min_drv: with min_drv 3, Drive_3 takes lines[0].
    const size_t index = static_cast<size_t>(n - settings_.min_drv);
    const std::string text = index < drives.lines.size() ? drives.lines[index] : std::string();
    // Hard disk lines contain the free space, which changes between runs, so they are stored
    // without comparison, as network lines are.
    const bool volatile_text = text.size() > 3 && (Contains(text, "Hard Disk") || Contains(text, "Network"));
    WriteCompared("Computer", "Drive_" + std::to_string(n), text, !volatile_text);
  }
  shared::ini::ClearParam(file, "Computer", settings_.max_drv + 1, "Drive_");
  drive_size_gb_ = drives.size_gb;
  changes_.insert(changes_.end(), drives.alarms.begin(), drives.alarms.end());
  // Zero or less turns the check off. The sum covers fixed disks of the probed range, since
  // GetDrives fills fixed_free_mb for those alone.
  if (settings_.max_change_of_free_space_mb > 0) {
    long long total_free = 0;
    for (long long free_mb : drives.fixed_free_mb) total_free += free_mb;
    memory_->CheckTotalFree(changes_, total_free, settings_.max_change_of_free_space_mb);
  }
  // E.15
  CollectLists();
  // E.16
  const int log_switch = settings_.Module("Mevrix_Log");
  if (log_switch == 2) {
    file.EraseSection("Mevrix_Log");
  } else if (log_switch == 1) {
    std::vector<std::string> shown;
    for (const std::string& argument : arguments_) shown.push_back(argument);
    changes::WriteMevrixLog(file, Now(), shared::text::ShortDate(now, machine_.date_time_formats()), user_, shown,
                            settings_.max_config_changes);
  }
  const int history_switch = settings_.Module("History");
  // Erased for 1 as well, so the section is rebuilt from memory_ without old lines.
  if (history_switch > 0) file.EraseSection("History");
  if (history_switch == 1) changes::WriteHistorySection(file, memory_->History());
  // E.17
  changes::WriteConfigChanges(file, Now(), changes_, settings_.max_config_changes);
  // E.18
  file.WriteString("Info", "Current_User_Name", user_);
  // E.19: signed in CloseAndDeliver, on the text it writes.
}

// Additional has no ListKind here and its collector writes to config_ itself, so its switch is
// tested in this method. For Post_Accounts and Sharing the last argument has no effect, since
// CollectList returns before sorting.
void TDataModule1::CollectLists() {
  CollectList(collect::ListKind::kCurrentConfig, "Current_Config", "Device_", true);
  CollectList(collect::ListKind::kWindowsDevices, "Windows_Devices", "Win_Device_", true);
  CollectList(collect::ListKind::kWindowsUpdates, "Windows_Updates", "Win_Update_", true);
  CollectList(collect::ListKind::kWindowsStartUp, "Windows_StartUp", "Win_Start_", true);
  CollectList(collect::ListKind::kWindowsSoft, "Windows_Soft", "Win_Soft_", true);
  CollectList(collect::ListKind::kRemoteAccess, "Remote_Access", "Connection_", false);
  CollectList(collect::ListKind::kPostAccounts, "Post_Accounts", "Account_", false);
  if (const int module = settings_.Module("Additional"); module >= 2) {
    config_->EraseSection("Additional");
  } else if (module == 1) {
    collect::ListContext context = MakeListContext();
    collectors_.Additional(*config_, context);
  }
  CollectList(collect::ListKind::kSharing, "Sharing", "", false);
}

collect::ListContext TDataModule1::MakeListContext() {
  return collect::ListContext{changes_,   *memory_,   settings_.scan_nt_service, settings_.remove_shared_dirs,
                              settings_.additional_software, primary_, computer_, temp_folder_, drive_size_gb_};
}

// Switch 0 keeps the section of an earlier run, 1 gathers it anew, 2 or more erases it.
void TDataModule1::CollectList(collect::ListKind kind, const char* section, const char* prefix, bool sorted) {
  auto& file = *config_;
  const int module = settings_.Module(section);
  if (module == 0) return;
  if (module >= 2) {
    file.EraseSection(section);
    return;
  }
  collect::ListContext context = MakeListContext();
  // Accounts and shares have writers of their own, which take neither the previous list nor the
  // comparison flag.
  if (kind == collect::ListKind::kPostAccounts) {
    changes::WritePostAccounts(file, changes_, collectors_.List(kind, context));
    return;
  }
  if (kind == collect::ListKind::kSharing) {
    changes::WriteSharing(file, changes_, collectors_.List(kind, context));
    return;
  }
  // Read first, because WriteListSection below replaces the entries it holds.
  const changes::PreviousList previous = changes::ReadPreviousList(file, section, list_comparison_);
  std::vector<std::string> found = collectors_.List(kind, context);
  // Sorted as the system sorts text: without regard to case.
  if (sorted) {
    // Stable, so names that differ in case alone keep the order in which they were found.
    std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
      return shared::text::FoldCase(a) < shared::text::FoldCase(b);
    });
  }
  changes::WriteListSection(file, changes_, list_comparison_, previous, section, prefix, found);
}

// Writes the record and moves it where it belongs. The result tells of the write to config_path_,
// not of the upload or copy that may follow.
bool TDataModule1::CloseAndDeliver() {
  const shared::Status closed = WriteOut(*config_);
  config_.reset();
  if (!closed.ok()) {
    machine_.dialogs().ShowMessage("File Creation\\Write error");
    return false;
  }
  if (ftp_) {
    auto client = machine_.NewFtpClient();
    network::FtpDelivery ftp(*client);
    platform::CrashPoint("agent.before_upload");
    // The temporary copy goes once the upload has succeeded; after a failure it stays in the
    // temporary folder.
    if (ftp.FtpOpen(settings_.output_dir) &&
        network::UploadWithRetries([&] { return ftp.FtpPut(temp_copy_, file_name_); })) {
      platform::CrashPoint("agent.after_upload");
      (void)platform::RemoveFile(temp_copy_);
    }
    ftp.FtpClose();
  } else if (!temp_copy_.empty()) {
    platform::CrashPoint("agent.before_copy_back");
    // Tries the target again at the end, though it failed the write test earlier; a failed copy
    // leaves the record in the temporary folder.
    if (platform::CopyFile(temp_copy_, LocalPath(output_dir_ + file_name_)).ok()) {
      (void)platform::RemoveFile(temp_copy_);
    }
  }
  // Comes last, because the copy back may go over this letter.
  if (mapped_) machine_.network().CancelDrive(settings_.map_net_disk);
  return true;
}

}  // namespace agent::run
