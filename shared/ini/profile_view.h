#pragma once

// A configuration file read for a check only: the file's bytes in one buffer and its
// sections and entries as spans over it, read with the rules of ProfileFile (the
// first matching section and key win, without regard to case; values trimmed,
// unquoted and cut to 1023 characters). A check reads thousands of files a run, and
// ProfileFile's copy of every line as a string of its own was most of its time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/util/result.h"

namespace shared::ini {

class ProfileView {
 public:
  // A missing file is an empty one, as ProfileFile reads it.
  static Result<ProfileView> Open(const std::string& path);
  static ProfileView FromText(std::string text);

  ProfileView() = default;

  // The value as ProfileFile::ReadString gives it; the view lives as long as this object.
  std::string_view ReadString(std::string_view section, std::string_view key, std::string_view default_value) const;
  // Key names of the first matching section in file order (repeats included), cut as
  // ProfileFile::ReadKeys cuts them for a buffer of `buffer_bytes` bytes.
  std::vector<std::string_view> ReadKeys(std::string_view section, size_t buffer_bytes) const;
  // The bytes a whole listing of the section's key names takes (each name with its
  // zero byte, and the list's own); ReadKeys with a buffer that large cuts nothing.
  size_t KeyListingBytes(std::string_view section) const;

  // Calls visit(key, value) for the entries ProfileFile::ReadEntries lists, in file order:
  // a key once, at its first place; entries with an empty value left out.
  template <typename Visit>
  void ForEachEntry(std::string_view section, Visit&& visit) const {
    const Section* found = FindSection(section);
    if (found) VisitEntries(*found, visit);
  }
  // The same for every section, in file order, as a listing of section names and a
  // ReadEntries of each name would give them: a section whose name occurs again is
  // read from its first occurrence each time. visit_section(name) says whether the
  // section's entries are wanted.
  template <typename VisitSection, typename Visit>
  void ForEachSection(VisitSection&& visit_section, Visit&& visit) const {
    for (size_t i = 1; i < sections_.size(); ++i) {
      const std::string_view name = View(sections_[i].name);
      if (name.empty() || !visit_section(name)) continue;
      VisitEntries(sections_[sections_[i].first_of_name], visit);
    }
  }

 private:
  struct Span {
    uint32_t pos = 0;
    uint32_t size = 0;
  };
  struct Entry {
    Span key;            // trimmed
    Span value;          // trimmed, unquoted, cut to the read limit
    uint32_t hash = 0;   // of the folded key
    bool first = false;  // no earlier entry of the section has this key
    bool bare = false;   // a name alone on its line: the key without a value
  };
  struct Section {
    Span name;
    uint32_t hash = 0;
    uint32_t begin = 0, end = 0;  // its entries
    uint32_t first_of_name = 0;   // the first section with this name
  };

  template <typename Visit>
  void VisitEntries(const Section& section, Visit& visit) const {
    for (uint32_t e = section.begin; e < section.end; ++e) {
      const Entry& entry = entries_[e];
      if (entry.first && !entry.bare && entry.key.size != 0 && entry.value.size != 0)
        visit(View(entry.key), View(entry.value));
    }
  }

  std::string_view View(Span span) const { return std::string_view(text_).substr(span.pos, span.size); }
  void Parse();
  void MarkFirstKeys(Section& section);
  const Section* FindSection(std::string_view name) const;

  std::string text_;
  std::vector<Section> sections_;  // sections_[0] holds what stands before the first header
  std::vector<Entry> entries_;
};

}  // namespace shared::ini
