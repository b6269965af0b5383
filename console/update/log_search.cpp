/*
 * Lists the work log anew on every FindLog call: the file is read whole, cut at its line ends, and
 * each piece goes to FindText, which filters it and picks its colour. SetSearchText keeps the text
 * as typed beside an upper-cased copy, and the two must change together. New filters or colour
 * words do not alter lines already listed until FindLog runs again.
 */
#include "console/update/log_search.h"

#include <utility>

#include "console/util/translator.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/text/date_time.h"
#include "shared/text/upper_case.h"

namespace console::update {

using shared::text::Ru;

std::vector<ColourWord> DefaultColourWords() {
  return {
      {Ru("добавлен"), kLogGreen},  {Ru("Изменен"), kLogBlue},    {Ru("Чтение"), kLogOlive},
      {Ru("Запись"), kLogMaroon},   {Ru("перемещен"), kLogPurple}, {Ru("Удален"), kLogRed},
      {Ru("Загружен"), kLogNavy},   {Ru("СБОЙ"), kLogRed},         {Ru("Ошибка"), kLogRed},
  };
}

LogColour LineColour(std::string_view line, const std::vector<ColourWord>& words) {
  for (const ColourWord& word : words) {
    // The order of the words decides: with the built-in list a line holding both "Запись" and
    // "Ошибка" comes out maroon, not red.
    if (!word.word.empty() && line.find(word.word) != std::string_view::npos) return word.colour;
  }
  return kLogBlack;
}

LogSearch::LogSearch(std::string log_path) : log_path_(std::move(log_path)), words_(DefaultColourWords()) {}

void LogSearch::SetSearchText(std::string text) {
  search_text_ = std::move(text);
  filter_ = shared::text::UpperCaseConsole(search_text_);
}

void LogSearch::TranslateElements() {
  const std::vector<ColourWord> defaults = DefaultColourWords();
  // Starting from the built-in words keeps a second call from passing on an earlier translation;
  // the double bound allows for a shorter list from SetColourWords.
  for (size_t i = 0; i < defaults.size() && i < words_.size(); ++i) {
    words_[i].word = util::Translate(kFirstColourWordNumber + static_cast<int>(i), defaults[i].word);
  }
}

const std::vector<LogLine>& LogSearch::FindLog() {
  lines_.clear();
  // Other consoles keep appending to the log: a read failure is reported like a
  // missing file rather than stopping the viewer.
  auto content = platform::FileExists(log_path_) ? platform::ReadWholeFile(log_path_)
                                                 : shared::Result<std::string>(shared::Error{});
  if (!content.ok()) {
    lines_.push_back({Ru("Файл не найден ") + log_path_, kLogBlack});
  } else {
    const std::string_view text = content.value();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // CR LF gives an empty piece between its two characters, which FindText drops along with
      // blank lines.
      if (text[i] == '\r' || text[i] == '\n') {
        FindText(text.substr(start, i - start));
        start = i + 1;
      }
    }
    FindText(text.substr(start));
  }
  second_filter_.clear();
  return lines_;
}

bool LogSearch::FindText(std::string_view line) {
  if (line.empty()) return false;
  // The second filter only widens a search: without search text it is not consulted and each
  // non-empty line is shown.
  if (!search_text_.empty()) {
    const std::string upper = shared::text::UpperCaseConsole(line);
    const bool shown = upper.find(filter_) != std::string::npos ||
                       (!second_filter_.empty() && upper.find(second_filter_) != std::string::npos);
    if (!shown) return false;
  }
  lines_.push_back({std::string(line), LineColour(line, words_)});
  return true;
}

const std::vector<LogLine>& LogSearch::ShowWholeLog() {
  SetSearchText({});
  return FindLog();
}

const std::vector<LogLine>& LogSearch::ShowToday(const shared::Clock& clock) {
  SetSearchText(shared::text::FormatDateTime("dd.mm.yyyy ", clock.Now()));
  return FindLog();
}

}  // namespace console::update
