#pragma once

// Reading the files of a Linux system below a root folder ("/" on the real machine, a
// fixture tree in tests). A file that is missing or cannot be read reads as empty:
// containers lack DMI, serials are root-only, and neither is a failure of the run.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace agent::linux_sources {

// The place of an absolute system path below the root folder.
std::filesystem::path Under(const std::filesystem::path& root, std::string_view absolute);

// The whole file; empty when it is missing or unreadable.
std::string ReadWhole(const std::filesystem::path& file);
std::vector<std::string> ReadLines(const std::filesystem::path& file);
// The lines of the file one by one (without "\r\n"), read through a small buffer, for
// the big files of the system (the package database, the device id lists) that the
// agent need not hold whole; a visit that gives false ends the reading. False when the
// file is missing, unreadable or empty.
bool ForEachLine(const std::filesystem::path& file, const std::function<bool(std::string_view line)>& visit);
// The first line without its surrounding blanks.
std::string ReadValue(const std::filesystem::path& file);

// Names of the entries of a folder, sorted by byte value so that every run lists them
// alike; empty when the folder is missing.
std::vector<std::string> ListFolder(const std::filesystem::path& folder);
bool IsFolder(const std::filesystem::path& path);
bool Exists(const std::filesystem::path& path);

std::string Trim(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
std::string Lower(std::string_view text);
// The words of a text split at blanks and tabs.
std::vector<std::string> Words(std::string_view text);

// A UTF-8 text of the system as one line of the system text: code page 1251, control
// characters turned into blanks, surrounding blanks dropped.
std::string Clean(std::string_view utf8);
// The non-empty texts joined by single blanks.
std::string JoinWords(const std::vector<std::string>& texts);

// Sections of an INI-like file (keyfiles, desktop entries, smb.conf): section name
// -> key -> value, first occurrence wins. Names are kept as written.
using IniSections = std::map<std::string, std::map<std::string, std::string>>;
IniSections ParseIni(const std::vector<std::string>& lines);

}  // namespace agent::linux_sources
