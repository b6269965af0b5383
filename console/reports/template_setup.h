#pragma once

// The report templates the administrator designs, without the editor's window: a rich
// text divided into header, detail and footer by two marker lines, the first of which
// also keeps the scope of the report and the node kinds it includes.
// All text is code page 1251.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/questions.h"
#include "console/reports/rich_text.h"
#include "shared/util/result.h"

namespace console::reports {

inline constexpr char kDetailStartMarker[] = "<DETAIL_START>";
inline constexpr char kDetailEndMarker[] = "<DETAIL_END>";
// The name a template takes when its file does not exist.
inline constexpr char kNewTemplateName[] = "new_sh.rtf";

// The scope letters A to D: the whole enterprise, the current department, the current
// employee, this equipment unit.
enum class ReportScope { kEnterprise = 0, kDepartment = 1, kEmployee = 2, kUnit = 3 };

inline constexpr int kTypeIncluded = 1;
inline constexpr int kTypeExcluded = 2;

// A line of the text: where it starts and how many characters it has (its line break
// not counted). A line that was not found is (0, 0).
struct LineSpan {
  size_t start = 0;
  size_t length = 0;
  bool found() const { return start + length > 0; }
};

// The first non-empty line of `text` whose upper-cased text holds the upper-cased marker.
LineSpan FindMarkerLine(const RichText& text, std::string_view marker);

// "<DETAIL_START>" + "<" + scope letter + ">" + "<n>" per included type position, then
// the warning text padded with "-" to `pad` characters.
std::string DetailStartLine(ReportScope scope, const std::vector<int>& states, size_t pad = 60);

// The position in the type list of a node kind (tree image index): the built-in kinds
// 10 to 13 stand elsewhere than at kind - 1; -1 for kinds outside a list of `count`.
int TypePosition(int kind, size_t count);

// The sample document offered for a template file that does not exist.
RichText SampleTemplate();

// The largest left indent, in points, a template keeps through a save and a read.
inline constexpr int kMaxLeftMarginPoints = 50000;
// The left indent entered for the selected paragraphs: a whole number of points
// (the box asks for a multiple of 10); nothing for what is no number or lies beyond
// the largest indent either way.
std::optional<int> ParseLeftMargin(std::string_view entered);
// Sets the left indent (twips) of the paragraphs touching [from, to].
void SetLeftIndent(RichText& text, size_t from, size_t to, int twips);

// What the box of LeftMargin asks: (title, prompt, preset) -> the text entered, or
// nothing when the box was cancelled.
using InputBox = std::function<std::optional<std::string>(const std::string& title, const std::string& prompt,
                                                          const std::string& preset)>;
// LeftMargin: asks for the left indent of the paragraphs [from, to], preset with that of
// the paragraph at `from`, and sets it; a text that is no number shows "Неверное значение".
void LeftMargin(RichText& text, size_t from, size_t to, const InputBox& input, archive::Questions& questions);

// What the marker buttons of the editor insert.
enum class MarkerBase { kDevice, kOther, kTp };
// The captions of the kind box "Вид данных", in the order of MarkerBase.
std::vector<std::string> MarkerBaseCaptions();
struct PickEntry {
  std::string caption;
  std::string value;  // what the entry inserts
};
// The groups of the kind: for DEVICE the configuration-file sections the caller knows.
std::vector<std::string> MarkerGroups(MarkerBase base, const std::vector<std::string>& device_groups = {});
// The names of the kind: DEVICE and OTHER begin with the search entry "? текст для
// поиска"; DEVICE names insert themselves, OTHER and TP names their field or item names.
std::vector<PickEntry> MarkerNames(MarkerBase base, const std::vector<std::string>& device_names = {});
// The name a typed or chosen text inserts: a caption of the list its value, any other
// text as typed.
std::string NameToInsert(const std::vector<PickEntry>& names, const std::string& text);
// "[" + kind + "|" + group + "|" + name + "]".
std::string MarkerText(MarkerBase base, std::string_view group, std::string_view name);

// The buttons of the two GET toolbars, "Основные данные" and "Текущая конфигурация".
struct GetButton {
  std::string item;  // inserted as "[GET|" + item + "]"
  std::string hint;
};
std::vector<GetButton> MainDataButtons();
std::vector<GetButton> CurrentConfigButtons();

// Inserts `text` at the caret in the format there; the caret after it.
size_t InsertAtCaret(RichText& text, size_t caret, std::string_view inserted);
// Inserts a picture at the caret in the character format there; the caret after it.
size_t InsertPictureAtCaret(RichText& text, size_t caret, Picture picture);

// The editor's find: the first line from `first_line` on that holds `wanted`
// (case-sensitive), with the offset of its start; nothing: "Контекст не найден".
struct FoundLine {
  size_t line = 0;
  size_t offset = 0;
};
std::optional<FoundLine> FindInTemplate(const RichText& text, std::string_view wanted, size_t first_line);

// TReportsSetup: the template editor's document and its scope and type states.
class TReportsSetup {
 public:
  // `extra_kind_names`: the names of the extra node kinds 14 and up, in order.
  explicit TReportsSetup(std::vector<std::string> extra_kind_names = {});

  RichText& RxRichEdit1() { return document_; }
  const RichText& RxRichEdit1() const { return document_; }
  const std::string& file_name() const { return file_name_; }
  // "Настройка отчета [file]".
  std::string Caption() const;

  ReportScope scope() const { return scope_; }
  void set_scope(ReportScope scope);
  // The state of each entry of the type list, in its order: 1 included, 2 not.
  const std::vector<int>& states() const { return states_; }
  const std::vector<std::string>& type_captions() const { return captions_; }
  // The double-click on an entry: included <-> not included.
  void ToggleType(size_t position);
  bool modified() const { return modified_; }
  void set_modified(bool modified) { modified_ = modified; }

  // The moving-request template is being edited: the kind box starts on TP and the
  // scope and type list are disabled.
  bool moving_request_template() const { return moving_request_template_; }
  void set_moving_request_template(bool on) { moving_request_template_ = on; }

  // Empties the document and resets the scope and the type states.
  void Clear();
  // Loads the template; for a file that does not exist asks whether to make the sample
  // (then the name becomes "new_sh.rtf"). An unreadable file is an error and leaves the
  // editor empty. Scope and type states come from the detail-start line.
  shared::Status LoadReportsFromFile(const std::string& file_name, archive::Questions& questions);
  // Puts a template read elsewhere into the editor, with scope and type states from its
  // detail-start line; the file name stays.
  void SetTemplate(RichText text);
  LineSpan FindMarker(std::string_view marker) const { return FindMarkerLine(document_, marker); }
  // Whether the node kind is included by the type states.
  bool CheckIcon(int kind) const;
  std::string DetailStartLine() const { return reports::DetailStartLine(scope_, states_); }
  // Writes the detail-start line (a missing one goes before the first line, on a line of
  // its own) and a missing detail-end line into the document, saves it as RTF to `file_name`
  // safely and loads it again.
  shared::Status SaveReports(const std::string& file_name, archive::Questions& questions);
  // The editor closes: a modified template is offered for saving under its name; then
  // the editor is emptied and the moving-request flag reset.
  shared::Status FormClose(archive::Questions& questions);

 private:
  void ResetStates();
  void ReadDetailStartLine();

  RichText document_;
  std::string file_name_;
  std::vector<std::string> captions_;
  ReportScope scope_ = ReportScope::kUnit;
  std::vector<int> states_;
  bool modified_ = false;
  bool moving_request_template_ = false;
};

}  // namespace console::reports
