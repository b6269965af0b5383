#pragma once

// Lists stored as numbered keys: Prefix0, Prefix1, ... without gaps; the count of a
// list is the number of consecutive keys from the first number.

#include <string>
#include <string_view>
#include <vector>

#include "shared/ini/profile_file.h"

namespace shared::ini {

// Deletes prefix+first, prefix+(first+1), ... for as long as reading the key with the
// default "?" gives something else than "?".
void ClearParam(ProfileFile& file, std::string_view section, int first, std::string_view prefix);

// Writes the entries as prefix+first, prefix+(first+1), ... and deletes the stale
// keys that follow them.
void WriteNumberedList(ProfileFile& file, std::string_view section, std::string_view prefix,
                       const std::vector<std::string>& entries, int first = 0);

// The values of prefix+first, prefix+(first+1), ... up to the first missing key.
std::vector<std::string> ReadNumberedList(const ProfileFile& file, std::string_view section,
                                          std::string_view prefix, int first = 0);

}  // namespace shared::ini
