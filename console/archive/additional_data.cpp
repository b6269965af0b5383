#include "console/archive/additional_data.h"

#include <algorithm>
#include <array>

#include "shared/text/trim.h"
#include "shared/text/upper_case.h"

namespace console::archive {
namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string ExpandJournalDefault(std::string_view text, std::string_view user, std::string_view date) {
  std::string out(text);
  ReplaceAll(out, "%USER%", user);
  ReplaceAll(out, "%DATE%", date);
  return out;
}

std::string UniqueJournalGroup(int journal, std::string_view caption, const std::set<std::string>& taken) {
  std::string group = (std::to_string(journal) + ";" + std::string(caption)).substr(0, kJournalGroupWidth);
  if (!taken.contains(group)) return group;
  const size_t head = group.find(';') + 1;
  for (int n = 2;; ++n) {
    const std::string mark = "~" + std::to_string(n);
    std::string candidate = group.substr(0, std::max(head, std::min(group.size(), kJournalGroupWidth - mark.size()))) + mark;
    if (!taken.contains(candidate)) return candidate;
  }
}

std::string DocumentName(std::string_view field) {
  std::string name(field);
  std::replace(name.begin(), name.end(), '"', ' ');
  return std::string(shared::text::Trim(name));
}

bool IsExecutableExtension(std::string_view name) {
  static constexpr std::array<std::string_view, 27> kRunnable = {
      "EXE", "COM", "BAT", "CMD", "MSI", "MSP", "SCR", "PIF", "CPL", "VBS", "VBE", "JS",  "JSE", "WSF",
      "WSH", "PS1", "HTA", "LNK", "REG", "JAR", "SH",  "URL", "DESKTOP", "APPIMAGE", "RUN", "PY", "PL"};
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  const std::string extension = shared::text::UpperCaseLatin(shared::text::Trim(name.substr(dot + 1)));
  return std::find(kRunnable.begin(), kRunnable.end(), extension) != kRunnable.end();
}

DocumentOpen DecideDocumentOpen(std::string_view name, bool exists, bool executable_bit) {
  if (name.size() <= 2) return DocumentOpen::kIgnore;
  if (!exists) return DocumentOpen::kNotFound;
  if (executable_bit || IsExecutableExtension(name)) return DocumentOpen::kAsk;
  return DocumentOpen::kOpen;
}

}  // namespace console::archive
