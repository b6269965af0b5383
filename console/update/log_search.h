#pragma once

// The log viewer's listing: which lines of the work log are shown, and in which
// colour. The viewer window only binds the search field and paints what this returns.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/util/clock.h"

namespace console::update {

struct LogColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const LogColour&, const LogColour&) = default;
};

inline constexpr LogColour kLogBlack{0, 0, 0};
inline constexpr LogColour kLogGreen{0, 128, 0};
inline constexpr LogColour kLogBlue{0, 0, 255};
inline constexpr LogColour kLogOlive{128, 128, 0};
inline constexpr LogColour kLogMaroon{128, 0, 0};
inline constexpr LogColour kLogPurple{128, 0, 128};
inline constexpr LogColour kLogRed{255, 0, 0};
inline constexpr LogColour kLogNavy{0, 0, 128};

// A word that colours the lines containing it (as written, case-sensitive).
struct ColourWord {
  std::string word;
  LogColour colour;
};

// Language numbers of the nine words, in the order they are tried.
inline constexpr int kFirstColourWordNumber = 4100;

// The built-in words and colours, in the order they are tried.
std::vector<ColourWord> DefaultColourWords();

struct LogLine {
  std::string text;
  LogColour colour;

  friend bool operator==(const LogLine&, const LogLine&) = default;
};

// The colour of the first word of `words` that occurs in `line`; black when none
// does. Empty words never match, so a blank translation cannot colour everything.
LogColour LineColour(std::string_view line, const std::vector<ColourWord>& words);

// The core of the viewer TFindInLog over one log file.
class LogSearch {
 public:
  explicit LogSearch(std::string log_path);

  const std::string& log_path() const { return log_path_; }

  // The search field's content (system text).
  void SetSearchText(std::string text);
  const std::string& search_text() const { return search_text_; }
  // The MAC of the computer the viewer was opened for; FindLog clears it.
  void SetSecondFilter(std::string mac) { second_filter_ = std::move(mac); }
  const std::string& second_filter() const { return second_filter_; }

  // Replaces the nine words through the language file (numbers 4100..4108).
  void TranslateElements();
  void SetColourWords(std::vector<ColourWord> words) { words_ = std::move(words); }
  const std::vector<ColourWord>& colour_words() const { return words_; }

  // One listing of the whole log. A missing or unreadable log gives the single
  // black line "Файл не найден " + path. Clears the second filter in any case.
  const std::vector<LogLine>& FindLog();
  // Appends `line` in its colour when the filters let it through; true when shown.
  bool FindText(std::string_view line);

  // "Просмотреть весь журнал ...": empties the search field and lists.
  const std::vector<LogLine>& ShowWholeLog();
  // "Просмотреть журнал за сегодня ...": the search field becomes today's
  // "dd.mm.yyyy " (with the blank, so only the stamps match) and it lists.
  const std::vector<LogLine>& ShowToday(const shared::Clock& clock);
  // "Выход": empties the list.
  void Exit() { lines_.clear(); }

  const std::vector<LogLine>& lines() const { return lines_; }

 private:
  std::string log_path_;
  std::string search_text_;
  std::string second_filter_;
  // The upper-cased search text.
  std::string filter_;
  std::vector<ColourWord> words_;
  std::vector<LogLine> lines_;
};

}  // namespace console::update
