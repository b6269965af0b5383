#pragma once

// Rules of the additional data the administrator keeps per tree node: journal entry
// groups, the expansion of journal defaults and the decision how a document field
// is opened.

#include <set>
#include <string>
#include <string_view>

namespace console::archive {

// The group column holds at least this many characters of a journal entry's group.
inline constexpr size_t kJournalGroupWidth = 24;

// "%USER%" becomes the user, "%DATE%" the date, every occurrence.
std::string ExpandJournalDefault(std::string_view text, std::string_view user, std::string_view date);

// The group text of a journal entry: journal index + ";" + caption, cut to the group
// width. When the cut text is already taken by another entry of the node, its end is
// replaced by "~N" (the smallest free N), so that two entries never share their rows.
std::string UniqueJournalGroup(int journal, std::string_view caption, const std::set<std::string>& taken);

enum class DocumentOpen {
  kIgnore,    // the name is too short to mean a file
  kNotFound,  // "Файл не найден : name"
  kOpen,      // a document: open it with the desktop's default application
  kAsk,       // something that could run: ask before starting it
};

// The name as the document field gives it: double quotes become blanks, trimmed.
std::string DocumentName(std::string_view field);
// Whether the extension (case-blind) is one the desktop would run rather than show.
bool IsExecutableExtension(std::string_view name);
// `name` is the cleaned name; `exists` and `executable_bit` come from the file.
DocumentOpen DecideDocumentOpen(std::string_view name, bool exists, bool executable_bit);

}  // namespace console::archive
