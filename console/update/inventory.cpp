/*
 * Keeps inventory numbers in step between the enterprise tree, the report files and the
 * additional-data table. One class walks folders of report files, finds each file's computer in
 * the tree by MAC address and writes the computer's text into the file. The other walks the tree
 * itself, either reconciling the number in a node's text with the one in the table or reporting
 * numbers that occur twice. Both rest on the same convention, that a number in a node's text
 * starts at the sign "№". Results come back as outcome objects holding messages, protocol lines
 * and a status for the caller to show.
 */
#include "console/update/inventory.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "console/util/translator.h"
#include "platform/api/file_system.h"
#include "platform/api/folder_files.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "shared/text/trim.h"

namespace console::update {

namespace {

using archive::tree::kKindComputer;
using archive::tree::kKindMac;
using archive::tree::kNoNode;
using archive::tree::NodeHandle;
using shared::text::Ru;

const std::string& Sign() {
  static const std::string sign = Ru("№");
  return sign;
}

std::string Join(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, and a folder that already ends in a separator does not
  // get a second one.
  if (folder.empty() || platform::IsPathSeparator(folder.back())) return folder + name;
  return folder + platform::PathSeparator() + name;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool HasPathParts(const std::string& text) {
  for (char c : text) {
    // Both slashes count on every platform, since names and addresses may come from files written
    // elsewhere.
    if (c == '/' || c == '\\' || platform::IsPathSeparator(c)) return true;
  }
  // Two dots count anywhere in the text, so a name like "a..b" is refused as well.
  return text.find("..") != std::string::npos;
}

std::string Stamp(const shared::Clock& clock, const shared::text::DateTimeFormats& formats) {
  return shared::text::ShortDateLongTime(clock.Now(), formats);
}

}  // namespace

std::string TrimText(const std::string& text) { return std::string(shared::text::Trim(text)); }

std::string TreeNumberWithSign(const std::string& text) {
  const size_t at = text.find(Sign());
  if (at == std::string::npos) return {};
  // The sign stays and so does everything after it: "PC1 №5 old" gives "№5 old", which does not
  // equal "№5". The length limit is in bytes.
  return text.substr(at, 200);
}

std::string TreeNumberAfterSign(const std::string& text) {
  const size_t at = text.find(Sign());
  if (at == std::string::npos) return {};
  // Trimmed before it is cut, so "Printer № 123 " gives "123". A sign with nothing after it gives
  // the same empty result as no sign.
  return TrimText(text.substr(at + Sign().size())).substr(0, 255);
}

std::string AddDataNumber(archive::ArchiveTable& other, const std::string& uno) {
  // An empty result stands alike for a missing UNO, a closed table and a node without a number,
  // and the callers treat them the same.
  if (uno.empty() || !other.IsOpen()) return {};
  for (const archive::TableRow& row : other.Rows(uno)) {
    if (TrimText(row.group) == archive::kMainGroup && TrimText(row.name) == kInventoryNumberName) {
      // The first matching row wins, which matters to MakeSinhroInv when it replaces a number.
      return TrimText(row.text);
    }
  }
  return {};
}

bool IsPlainFileName(const std::string& name) { return !name.empty() && name != "." && !HasPathParts(name); }

TInventoryNum::TInventoryNum(archive::tree::TreeModel& tree, const shared::Clock& clock, std::string program_folder,
                             FileLister lister, shared::text::DateTimeFormats formats)
    : tree_(tree),
      clock_(clock),
      program_folder_(std::move(program_folder)),
      lister_(lister ? std::move(lister) : FileLister(platform::ListVisibleFiles)),
      formats_(std::move(formats)),
      cancel_caption_(util::Translate(13, Ru("Отмена"))) {}

void TInventoryNum::FormCreate() { folders_.clear(); }

void TInventoryNum::FormActivate(const std::vector<std::string>& update_folders) {
  cancel_caption_ = util::Translate(13, Ru("Отмена"));
  // Filled only while empty, so folders the user has added or removed survive a repeated
  // activation. FormCreate empties the list and so lets the defaults in again.
  if (folders_.empty()) folders_ = update_folders;
}

void TInventoryNum::AddFolder(const std::string& folder) { folders_.push_back(folder); }

void TInventoryNum::RemoveFolder(size_t index) {
  if (index < folders_.size()) folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<std::string> TInventoryNum::ComputerDuplicates() const {
  std::vector<std::string> duplicates;
  std::unordered_set<std::string> seen;
  for (NodeHandle node : tree_.PreOrder()) {
    if (tree_.Kind(node) != kKindComputer) continue;
    std::string value = TrimText(tree_.Text(node));
    const std::string number = TreeNumberWithSign(value);
    // Computers are compared by number where they have one and by their whole text otherwise, so
    // "PC1 №5" and "PC2 №5" clash.
    if (!number.empty()) value = number;
    // The first holder of a value only enters the set. Each later one is listed, so three equal
    // numbers give two lines.
    if (seen.insert(shared::text::UpperCaseConsole(value)).second) continue;
    const NodeHandle parent = tree_.Parent(node);
    duplicates.push_back(parent == kNoNode ? value : tree_.Text(parent) + " " + value);
  }
  return duplicates;
}

NodeHandle TInventoryNum::FindMac(const std::string& mac) const {
  for (NodeHandle node : tree_.PreOrder()) {
    // The text must equal the address exactly, case included, and the first match in tree order is
    // used.
    if (tree_.Kind(node) == kKindMac && tree_.Text(node) == mac) return node;
  }
  return kNoNode;
}

InventoryRunOutcome TInventoryNum::BitBtn1Click() {
  InventoryRunOutcome out;
  if (folders_.empty()) {
    out.messages.push_back(util::Translate(4150, Ru("Для заполнения перечня каталогов нажмите на кнопку \"Добавить\"")));
    return out;
  }
  const std::vector<std::string> duplicates = ComputerDuplicates();
  if (!duplicates.empty()) {
    // Duplicates are only reported; the run goes on with them.
    out.messages.push_back(util::Translate(4151, Ru("Обнаружены дублирующиеся инвентарные номера (см.протокол)!")));
    out.protocol.push_back(util::Translate(4152, Ru("ВНИМАНИЕ ! Дублируются инвентарные номера :")));
    out.protocol.insert(out.protocol.end(), duplicates.begin(), duplicates.end());
  }
  out.protocol.push_back(Ru("Простановка инвентарных номеров") + " " + Stamp(clock_, formats_));
  // Every way out below this point has to call the suspender with false, including the early
  // return after a failed write.
  if (suspender_) suspender_(true);
  InventoryProgress progress;
  progress.folders = static_cast<int>(folders_.size());
  const auto tell = [this, &progress] {
    if (progress_) progress_(progress);
  };
  for (const std::string& folder : folders_) {
    const std::vector<std::string> files = lister_(folder);
    progress.file = 0;
    progress.files = static_cast<int>(files.size());
    tell();
    // A folder without files is reported in the same way as one that cannot be listed. It still
    // advances the folder count, so the progress reaches its total.
    if (files.empty()) {
      const std::string message = util::Translate(4153, Ru("Неверный каталог ")) + folder;
      out.protocol.push_back(message);
      out.messages.push_back(message);
      ++progress.folder;
      tell();
      continue;
    }
    out.protocol.push_back(folder);
    for (const std::string& name : files) {
      ++progress.file;
      tell();
      if (!IsPlainFileName(name)) {
        out.protocol.push_back(Ru("Пропущено недопустимое имя файла: ") + name);
        continue;
      }
      // Counts each file with an acceptable name, also those skipped below because they do not
      // open or have no known address.
      ++out.counted;
      const std::string path = Join(folder, name);
      auto file = shared::ini::ProfileFile::Open(path);
      if (!file) continue;
      const std::string mac = file->ReadString("Info", "MAC_Addr", "");
      if (mac.size() <= 1) continue;
      if (HasPathParts(mac)) {
        out.protocol.push_back(Ru("Пропущен недопустимый MAC-адрес: ") + name);
        continue;
      }
      const NodeHandle mac_node = FindMac(mac);
      if (mac_node == kNoNode) continue;
      const NodeHandle computer = tree_.Parent(mac_node);
      // The MAC node must sit directly under a computer node; under any other parent the file is
      // left unchanged.
      if (computer == kNoNode || tree_.Kind(computer) != kKindComputer) continue;
      // The whole text of the computer node is written, not just the part from the sign on.
      file->WriteString("Info", "InventoryNumber", tree_.Text(computer));
      // A failed write ends the whole run without saving the protocol. Files written before it
      // keep their new numbers.
      if (shared::Status written = file->Flush(); !written) {
        if (suspender_) suspender_(false);
        out.status = written;
        out.messages.push_back(written.error().Text());
        return out;
      }
      const NodeHandle owner = tree_.Parent(computer);
      out.protocol.push_back(tree_.Text(computer) + " \t" + (owner == kNoNode ? std::string() : tree_.Text(owner)));
    }
    ++progress.folder;
    tell();
  }
  if (suspender_) suspender_(false);
  const std::string log_path = Join(program_folder_, kInventoryLogFile);
  if (shared::Status saved = platform::ReplaceFile(log_path, JoinLines(out.protocol)); !saved) {
    out.status = saved;
    out.messages.push_back(saved.error().Text());
  } else {
    out.protocol_path = log_path;
    if (out.counted > 0) {
      out.messages.push_back(util::Translate(4154, Ru("Обработано файлов - ")) + std::to_string(out.counted) + "\r\n" +
                             util::Translate(4155, Ru("протокол инвентаризации сохранен в")) + "\r\n" + log_path);
    }
  }
  // Reached even when the protocol could not be saved, because the files themselves have been
  // processed by then. The early returns leave the caption as it was.
  cancel_caption_ = util::Translate(1075, Ru("Готово!"));
  return out;
}

TInvVedom::TInvVedom(archive::tree::TreeModel& tree, archive::ArchiveTable& other, const shared::Clock& clock,
                     std::string program_folder, shared::text::DateTimeFormats formats)
    : tree_(tree),
      other_(other),
      clock_(clock),
      program_folder_(std::move(program_folder)),
      formats_(std::move(formats)) {}

void TInvVedom::Step(int position) {
  if (progress_) progress_(position, static_cast<int>(tree_.Count()));
}

SinhroOutcome TInvVedom::MakeSinhroInv(archive::Questions& questions, const AskInv& ask) {
  SinhroOutcome out;
  if (!questions.Confirm(util::Translate(
          4200, Ru("Синхронизировать инвентарные номера оргтехники\r\nв структуре предприятия и в базе доп.данных ?")))) {
    return out;
  }
  out.ran = true;
  out.export_lines.push_back("Index\t" + Ru("Инвентарный") + "\tRemark");
  // Keeps the first failure only. Later nodes are still handled, so one bad write does not stop
  // the synchronisation.
  auto keep = [&out](shared::Status status) {
    if (!status && out.status) out.status = std::move(status);
  };
  int position = 0;
  for (NodeHandle node : tree_.PreOrder()) {
    Step(++position);
    // Called for every node, with or without a number, because both the table lookup and the
    // export line need the UNO.
    const std::string uno = tree_.NewAddData(node, clock_).UNO;
    const std::string tree_number = TreeNumberAfterSign(tree_.Text(node));
    std::string add_number = AddDataNumber(other_, uno);
    if (tree_number != add_number) {
      if (!tree_number.empty() && !add_number.empty()) {
        AskInvQuestion question{node, tree_.Text(node), tree_.ParentPathReport(node), tree_number, add_number};
        // Two different numbers need a decision. With no callback set the node is skipped and both
        // numbers stay.
        switch (ask ? ask(question) : AskInvAnswer::kSkip) {
          case AskInvAnswer::kTreeNumber:
            // All matching rows go before the new one is appended. AddDataNumber takes the first
            // match, so an old row left behind could hide the new number.
            for (const archive::TableRow& row : other_.Rows(uno)) {
              if (TrimText(row.group) == archive::kMainGroup && TrimText(row.name) == kInventoryNumberName) {
                keep(other_.DeleteRow(row.recno));
              }
            }
            keep(other_.AppendRow(uno, archive::kMainGroup, kInventoryNumberName, tree_number));
            add_number = tree_number;
            break;
          case AskInvAnswer::kAddDataNumber: {
            const std::string& text = tree_.Text(node);
            // Only the text before the sign is kept: "Printer №12 spare" with table number 34
            // becomes "Printer №34".
            tree_.SetText(node, TrimText(text.substr(0, text.find(Sign()))) + " " + Sign() + add_number);
            break;
          }
          case AskInvAnswer::kSkip:
            break;
        }
      } else if (tree_number.empty()) {
        // Only the table has a number, so it is added to the text: "Printer" with 34 becomes
        // "Printer №34".
        tree_.SetText(node, tree_.Text(node) + " " + Sign() + add_number);
      } else {
        keep(other_.AppendRow(uno, archive::kMainGroup, kInventoryNumberName, tree_number));
        add_number = tree_number;
      }
    }
    // Written after any change, so it shows the node's new text. For a skipped conflict the
    // table's number is exported.
    if (!add_number.empty()) out.export_lines.push_back(uno + "\t" + add_number + "\t" + tree_.Text(node));
  }
  return out;
}

TestOutcome TInvVedom::MakeTest() {
  TestOutcome out;
  out.report.push_back(util::Translate(4201, Ru("Результаты проверки инвентарных номеров")));
  out.report.push_back(Stamp(clock_, formats_));
  struct Earlier {
    std::string key;
    NodeHandle node;
  };
  std::vector<Earlier> earlier;
  int number = 1;
  int position = 0;
  for (NodeHandle node : tree_.PreOrder()) {
    Step(++position);
    ++out.nodes;
    const int kind = tree_.Kind(node);
    const std::string text = TrimText(tree_.Text(node));
    // Kinds are compared by their order, so nodes of a kind below the computer kind are counted as
    // checked but not tested.
    if (kind < kKindComputer || text.find(Sign()) == std::string::npos) continue;
    ++out.keys;
    // The kind is part of the key, so a computer and a device of another kind may share a number
    // without being reported.
    const std::string key = tree_.KindName(kind) + " " + TreeNumberWithSign(text);
    bool matched = false;
    // Holds only the first node of each key, so a node matches once at most. With three equal
    // nodes A, B and C, both B and C are reported against A and duplicates ends at 2.
    for (const Earlier& other : earlier) {
      if (other.key != key) continue;
      if (!matched) {
        out.report.push_back("");
        out.report.push_back(std::to_string(number) + util::Translate(4202, Ru(".Инв.№ ")) + tree_.GetPath(node) +
                             util::Translate(4203, Ru(" дублируется с :")));
        matched = true;
      }
      out.report.push_back("- " + tree_.GetPath(other.node));
      ++number;
      ++out.duplicates;
    }
    // A duplicate is not remembered, otherwise the third equal node would be reported twice.
    if (!matched) earlier.push_back({key, node});
  }
  // Without duplicates no report file is written and report_path stays empty; the message alone
  // carries the result.
  if (out.duplicates == 0) {
    out.message = util::Translate(4205, Ru("Проверено ")) + std::to_string(out.nodes) +
                  util::Translate(4206, Ru(" записей.\r\nиз них содержат инвентарные номера - ")) +
                  std::to_string(out.keys) + "\r\n" + "\r\n" + util::Translate(4207, Ru("Ошибок не обнаружено."));
    return out;
  }
  const std::string path = Join(program_folder_, kInventoryErrorLogFile);
  out.status = platform::ReplaceFile(path, JoinLines(out.report));
  if (!out.status) {
    out.message = out.status.error().Text();
    return out;
  }
  // Set only after the save succeeded, so a filled path means the file was written.
  out.report_path = path;
  out.message =
      util::Translate(4204, Ru("Обнаружены дублирующиеся инвентарные номера !\r\nПодробности смотри в \r\n")) + path;
  return out;
}

shared::Status SaveExportList(const std::string& path, const std::vector<std::string>& lines) {
  // Each line, the last one included, ends in CR LF, and an empty list gives an empty file.
  return platform::ReplaceFile(path, JoinLines(lines));
}

}  // namespace console::update
