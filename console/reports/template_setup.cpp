/*
 * Keeps a report template in the editor: loads it, changes it, saves it, and builds the markers
 * the editor can insert. The start marker line doubles as storage: after a load
 * ReadDetailStartLine parses the scope and the included types out of it, and SaveReports writes
 * them back into it before the text becomes RTF. Line offsets found in the plain text are used
 * directly as document positions. captions_ fixes the length of states_, and Clear resets document
 * and states before new text comes in.
 */
#include "console/reports/template_setup.h"

#include <algorithm>
#include <charconv>

#include "console/archive/additional_data.h"
#include "console/reports/rtf_reader.h"
#include "console/reports/rtf_writer.h"
#include "console/util/node_types.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/text/printable.h"
#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::reports {
namespace {

using shared::text::Ru;

constexpr char kWarningText[] = " Do not Delete this string ! ";
constexpr size_t kMarkerLength = sizeof(kDetailStartMarker) - 1;

// The warning has 29 characters, so a width of 60 adds 31 dashes. It must hold no angle brackets,
// since ReadDetailStartLine scans the rest of the line for them.
std::string Padded(size_t width) {
  std::string text = kWarningText;
  if (text.size() < width) text.append(width - text.size(), '-');
  return text;
}

std::u32string Wide(std::string_view ascii) { return std::u32string(ascii.begin(), ascii.end()); }

// The default states: the department, the employee, the network address and the note
// are left out of a new template.
std::vector<int> DefaultStates(size_t count) {
  std::vector<int> states(count, kTypeIncluded);
  for (size_t position : {0u, 1u, 3u, 12u}) {
    if (position < count) states[position] = kTypeExcluded;
  }
  return states;
}

// A whole number as StrToInt takes it: an optional sign and digits, nothing else.
std::optional<int> WholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters: "12a" parses as 12 but stops before the "a". A
  // number too large for int comes back as an error and gives nothing too.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

// A line matches if the marker stands anywhere in it. ReadDetailStartLine and SaveReports use the
// result as a document range, so PlainText must give one character per document position.
LineSpan FindMarkerLine(const RichText& text, std::string_view marker) {
  const std::string wanted = shared::text::UpperCaseLatin(marker);
  const std::string plain = text.PlainText();
  size_t start = 0;
  while (start < plain.size()) {
    size_t end = plain.find('\n', start);
    if (end == std::string::npos) end = plain.size();
    const std::string_view line(plain.data() + start, end - start);
    // Empty lines are passed over so that a hit has a length above zero; otherwise found() could
    // not tell a hit at offset 0 from a miss.
    if (!line.empty() && shared::text::UpperCaseLatin(line).find(wanted) != std::string::npos) {
      return LineSpan{start, line.size()};
    }
    start = end + 1;
  }
  return LineSpan{};
}

// The letter is 'A' plus the scope's number, so kUnit (3) gives D. With states {2, 1, 1} the line
// begins "<DETAIL_START><D><1><2>"; excluded types are left out. pad counts the warning text
// alone, not the whole line.
std::string DetailStartLine(ReportScope scope, const std::vector<int>& states, size_t pad) {
  std::string line = kDetailStartMarker;
  line += '<';
  line += static_cast<char>('A' + static_cast<int>(scope));
  line += '>';
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i] == kTypeIncluded) line += "<" + std::to_string(i) + ">";
  }
  return line + Padded(pad);
}

int TypePosition(int kind, size_t count) {
  // The limit applies to the kind, not to the result: with a count of 11, kind 10 passes and gives
  // position 11, one past the end. A caller must therefore check the position again, as CheckIcon
  // does.
  if (kind <= 0 || static_cast<size_t>(kind) > count) return -1;
  switch (kind) {
    case 10:
      return 11;
    case 11:
      return 12;
    case 12:
      return 9;
    case 13:
      return 10;
    default:
      return kind - 1;
  }
}

RichText SampleTemplate() {
  RichText text;
  CharFormat black;
  CharFormat red;
  red.color = 0xFF0000;
  ParaFormat centre;
  centre.align = Align::kCenter;
  const ParaFormat left;
  ParaFormat right;
  right.align = Align::kRight;
  auto line = [&](std::string_view words, const CharFormat& format, const ParaFormat& para) {
    text.AppendText(Wide(words), format);
    text.AppendParagraphEnd(UnitKind::kParagraphEnd, para, format);
  };
  line("Place here text of HEADER", black, centre);
  line("", black, centre);
  // LoadReportsFromFile parses this line right after making the sample, so a new template starts
  // with position 2 alone included, not with DefaultStates.
  line(std::string(kDetailStartMarker) + "<D><2>" + Padded(80), red, left);
  line("", black, left);
  line("Place here text of DETAIL", black, left);
  line("", black, left);
  line(std::string(kDetailEndMarker) + Padded(80), red, left);
  line("", black, right);
  line("Place here text of FOOTER", black, right);
  return text;
}

std::optional<int> ParseLeftMargin(std::string_view entered) {
  const std::optional<int> points = WholeNumber(shared::text::Trim(entered));
  // Beyond this the indent in twips would overflow, and the template would not read back
  // with the indent it was given.
  if (!points || *points > kMaxLeftMarginPoints || *points < -kMaxLeftMarginPoints) return std::nullopt;
  return points;
}

void SetLeftIndent(RichText& text, size_t from, size_t to, int twips) {
  // The paragraph that holds `to` is touched too: a selection ending at the start of a
  // paragraph takes it along, as the editor always had it.
  const size_t last = std::max(from, std::min(to, text.Length()));
  text.ApplyParaFormat(from, last + 1, [twips](ParaFormat& para) { para.left_indent = twips; });
}

void LeftMargin(RichText& text, size_t from, size_t to, const InputBox& input, archive::Questions& questions) {
  // Indents are stored in twips, 20 to a point: 200 is offered as 10, and an entry of 30 is stored
  // as 600.
  const std::string preset = std::to_string(text.ParaFormatAt(from).left_indent / 20);
  const std::optional<std::string> entered =
      input(Ru("Левая граница текста"), Ru("Введите значение,кратное 10 :"), preset);
  if (!entered) return;
  const std::optional<int> points = ParseLeftMargin(*entered);
  if (!points) {
    questions.Show(archive::MessageKind::kError, Ru("Неверное значение"));
    return;
  }
  SetLeftIndent(text, from, to, *points * 20);
}

std::vector<std::string> MarkerBaseCaptions() {
  return {Ru("Данные о компьютерах (Device)"), Ru("Дополнительные данные (Other)"),
          Ru("Требование на перемещение(TP)")};
}

std::vector<std::string> MarkerGroups(MarkerBase base, const std::vector<std::string>& device_groups) {
  switch (base) {
    case MarkerBase::kDevice:
      return device_groups;
    case MarkerBase::kOther:
      return {archive::kMainGroup};
    case MarkerBase::kTp:
      return {"From", "To", "Detail"};
  }
  return {};
}

std::vector<PickEntry> MarkerNames(MarkerBase base, const std::vector<std::string>& device_names) {
  static const char* const kDisplay[] = {"Модель",    "ЗавНомер",  "Пломба",    "Инвентарный", "ВыпЗадачи",
                                         "ДПрихода",  "Стоимость", "Поставщик", "Накладная",   "ДГарантии",
                                         "Помещение", "РабМесто",  "Должность", "Телефон",     "МатОтв"};
  std::vector<PickEntry> names;
  auto fields = [&] {
    // Captions and field names are matched by index, so both arrays must keep the same order, and
    // kMainFieldNames may not outgrow the 15 captions.
    for (size_t i = 0; i < archive::kMainFieldNames.size(); ++i) {
      names.push_back({Ru(kDisplay[i]), std::string(archive::kMainFieldNames[i])});
    }
  };
  const std::string search = Ru("? текст для поиска");
  switch (base) {
    case MarkerBase::kDevice:
      names.push_back({search, search});
      for (const std::string& name : device_names) names.push_back({name, name});
      break;
    case MarkerBase::kOther:
      names.push_back({search, search});
      fields();
      break;
    case MarkerBase::kTp:
      names.push_back({Ru("Владелец оргтехники"), "Get_Ovner"});
      names.push_back({Ru("Месторасположение оргтехники"), "Get_Path"});
      names.push_back({Ru("Наименование оргтехники"), "Get_Name"});
      names.push_back({Ru("Счетчик строк"), "Get_Counter"});
      fields();
      break;
  }
  return names;
}

std::string NameToInsert(const std::vector<PickEntry>& names, const std::string& text) {
  for (const PickEntry& entry : names) {
    if (entry.caption == text) return entry.value;
  }
  return text;
}

// kKinds is indexed by the enumerator, so its order must follow MarkerBase. kTp with "Detail" and
// "Get_Counter" gives "[TP|Detail|Get_Counter]".
std::string MarkerText(MarkerBase base, std::string_view group, std::string_view name) {
  static const char* const kKinds[] = {"DEVICE", "OTHER", "TP"};
  return "[" + std::string(kKinds[static_cast<int>(base)]) + "|" + std::string(group) + "|" + std::string(name) + "]";
}

std::vector<GetButton> MainDataButtons() {
  return {{"DevName", Ru("Наименование оргтехники")},
          {"DevNumber", Ru("Инвентарный номер")},
          {"DevTyp", Ru("Тип оргтехники")},
          {"DevOvner", Ru("Владелец оргтехники")},
          {"DevPath", Ru("Месторасположение оргтехники")},
          {"CurrDate", Ru("Текущая дата")}};
}

std::vector<GetButton> CurrentConfigButtons() {
  std::vector<GetButton> buttons;
  for (const char* item : {"Motherboard", "CurrHDD", "CurrCDRom", "CurrNet", "CurrDisplay", "CurrMonitor"}) {
    buttons.push_back({item, item});
  }
  return buttons;
}

// A caret past the end is pulled back to the end. The new caret comes from the growth of the
// document, not from inserted.size(), so it holds even if the document stores fewer characters
// than were passed in.
size_t InsertAtCaret(RichText& text, size_t caret, std::string_view inserted) {
  caret = std::min(caret, text.Length());
  const size_t before = text.Length();
  text.ReplaceRange(caret, caret, inserted);
  return caret + (text.Length() - before);
}

size_t InsertPictureAtCaret(RichText& text, size_t caret, Picture picture) {
  caret = std::min(caret, text.Length());
  RichText fragment;
  fragment.AppendPicture(std::move(picture), text.FormatAt(caret));
  text.InsertFragment(caret, fragment);
  return caret + 1;
}

// Empty lines are counted too, so first_line and the returned number refer to the whole text. To
// go on to the next hit, pass the found line plus one; a first_line past the end gives nothing.
std::optional<FoundLine> FindInTemplate(const RichText& text, std::string_view wanted, size_t first_line) {
  const std::string plain = text.PlainText();
  size_t start = 0;
  for (size_t line = 0; start < plain.size(); ++line) {
    size_t end = plain.find('\n', start);
    if (end == std::string::npos) end = plain.size();
    if (line >= first_line &&
        std::string_view(plain).substr(start, end - start).find(wanted) != std::string_view::npos) {
      return FoundLine{line, start};
    }
    start = end + 1;
  }
  return std::nullopt;
}

TReportsSetup::TReportsSetup(std::vector<std::string> extra_kind_names) {
  // The captions come first, because ResetStates makes one state per caption.
  for (const util::NodeType& type : util::NodeTypeList(extra_kind_names)) captions_.push_back(type.caption);
  ResetStates();
}

std::string TReportsSetup::Caption() const {
  return Ru("Настройка отчета") + " [" + shared::text::Printable(file_name_) + "]";
}

void TReportsSetup::set_scope(ReportScope scope) {
  scope_ = scope;
  modified_ = true;
}

void TReportsSetup::ToggleType(size_t position) {
  if (position >= states_.size()) return;
  states_[position] = states_[position] == kTypeIncluded ? kTypeExcluded : kTypeIncluded;
  modified_ = true;
}

void TReportsSetup::ResetStates() {
  scope_ = ReportScope::kUnit;
  states_ = DefaultStates(captions_.size());
}

// The file name stays, and LoadReportsFromFile depends on that: FormClose passes file_name_ by
// reference through SaveReports, so clearing it here would also empty the name about to be loaded.
void TReportsSetup::Clear() {
  document_ = RichText();
  ResetStates();
  modified_ = false;
}

// A missing file is no failure: the status stays good, and declining the sample leaves an empty
// document under the new name. After a read or parse error the requested name stays, with the
// default scope and states.
shared::Status TReportsSetup::LoadReportsFromFile(const std::string& file_name, archive::Questions& questions) {
  Clear();
  file_name_ = file_name;
  shared::Status status;
  if (platform::FileExists(file_name)) {
    shared::Result<std::string> content = platform::ReadWholeFile(file_name);
    if (!content) {
      status = content.error();
    } else if (shared::Result<RichText> read = ReadRtf(*content); !read) {
      status = shared::Error{read.error().message, file_name};
    } else {
      document_ = std::move(*read);
    }
  } else {
    file_name_ = kNewTemplateName;
    if (questions.Confirm(Ru("Файл не найден ") + kNewTemplateName + "\r\n" + Ru("Создать пример шаблона отчета ?"))) {
      document_ = SampleTemplate();
    }
  }
  ReadDetailStartLine();
  modified_ = false;
  return status;
}

// Clear runs first so that a text without a marker line gets the default scope and states, not
// those of the template before it.
void TReportsSetup::SetTemplate(RichText text) {
  Clear();
  document_ = std::move(text);
  ReadDetailStartLine();
}

// Reverses DetailStartLine. From "<DETAIL_START><D><2><5>" the tokens are D, 2 and 5: the scope
// becomes kUnit, positions 2 and 5 become included and the others excluded. Without a marker line
// nothing changes, and without a scope letter the scope stays. Numbers outside the list are
// skipped.
void TReportsSetup::ReadDetailStartLine() {
  const LineSpan line = FindMarker(kDetailStartMarker);
  if (!line.found()) return;
  const std::string text = document_.Text(line.start, line.start + line.length);
  // The marker has angle brackets of its own; left in, it would be read as a token and its first
  // letter D taken for a scope.
  std::string rest = shared::text::UpperCaseLatin(
      shared::text::Trim(text.size() > kMarkerLength ? std::string_view(text).substr(kMarkerLength) : ""));
  std::fill(states_.begin(), states_.end(), kTypeExcluded);
  for (;;) {
    const size_t open = rest.find('<');
    if (open == std::string::npos) break;
    const size_t close = rest.find('>', open + 1);
    if (close == std::string::npos) break;
    // Turned into brackets so that the next search finds the next pair.
    rest[open] = '[';
    rest[close] = ']';
    const std::string token = rest.substr(open + 1, close - open - 1);
    if (token.empty()) continue;
    // The cast keeps code page 1251 letters, which are negative where char is signed, from passing
    // as digits.
    if (static_cast<unsigned char>(token[0]) <= '9') {
      const std::optional<int> n = WholeNumber(token);
      if (n && *n >= 0 && static_cast<size_t>(*n) < states_.size()) states_[static_cast<size_t>(*n)] = kTypeIncluded;
    } else if (token[0] >= 'A' && token[0] <= 'D') {
      scope_ = static_cast<ReportScope>(token[0] - 'A');
    }
  }
}

bool TReportsSetup::CheckIcon(int kind) const {
  const int position = TypePosition(kind, states_.size());
  return position >= 0 && static_cast<size_t>(position) < states_.size() &&
         states_[static_cast<size_t>(position)] == kTypeIncluded;
}

// Rewrites the marker lines in document_ itself, writes the file and loads it back, so the editor
// shows what the file gives. That load also takes over the file name and clears modified_. A
// failed write returns before it, with the text and modified_ kept.
shared::Status TReportsSetup::SaveReports(const std::string& file_name, archive::Questions& questions) {
  const std::string start_line = DetailStartLine();
  if (const LineSpan line = FindMarker(kDetailStartMarker); line.found()) {
    document_.ReplaceRange(line.start, line.start + line.length, start_line);
  } else {
    // On a line of its own: glued to the first line it would take that line out of the
    // report with it.
    document_.ReplaceRange(0, 0, start_line + "\r\n");
  }
  if (!FindMarker(kDetailEndMarker).found()) {
    const size_t end = document_.Length();
    // The end marker needs a line of its own, so an open last paragraph gets a line break first.
    // The length is tested before back(), which must not be called on an empty list.
    const bool closed = end == 0 || IsParagraphEnd(document_.Units().back().kind);
    document_.ReplaceRange(end, end, std::string(closed ? "" : "\r\n") + kDetailEndMarker + "\r\n");
  }
  if (shared::Status written = platform::ReplaceFile(file_name, WriteRtf(document_)); !written) return written;
  return LoadReportsFromFile(file_name, questions);
}

// Clear has to follow the save, which still reads document_, scope_ and states_.
shared::Status TReportsSetup::FormClose(archive::Questions& questions) {
  shared::Status status;
  if (modified_ && questions.Confirm(Ru("Сохранить изменения в ") + "\r\n" + shared::text::Printable(file_name_))) {
    status = SaveReports(file_name_, questions);
  }
  Clear();
  moving_request_template_ = false;
  return status;
}

}  // namespace console::reports
