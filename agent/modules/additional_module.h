#pragma once

// The additional module: an outside program named in [Additional_Software] of the
// agent settings leaves its findings in an INI-format output file; each run copies
// chosen values of the previous program run into the configuration file (by
// default into [Additional]) and then starts the program again without waiting, so
// the harvested data lag one run behind.

#include <string>
#include <string_view>
#include <vector>

#include "platform/api/hardware.h"
#include "shared/ini/profile_file.h"
#include "shared/text/date_time.h"

namespace agent::modules {

struct ModuleContext {
  // name=value lines of [Additional_Software] (empty values already left out)
  std::vector<std::string> settings_entries;
  std::string address_name;    // 12 hex digits, or the computer-name form
  std::string computer_name;   // upper case
  std::string temp_folder;     // ends with the path separator
  std::string windows_folder;  // without closing "\"; "%WINDIR%" becomes it followed by "\"
  char family_digit;           // '1' Windows 95/98, '2' NT family, '0' a system that is neither
  shared::text::DateTime today;
  shared::text::DateTimeFormats formats;
  platform::Programs& programs;  // paths of the machine are handed to it as they stand
};

// The whole module for the switch value 1: takes the previous [Additional] entries
// out of the configuration file, harvests the output of the last program run when
// the settings allow it, starts the program when the day allows it, and writes the
// harvest (or, when nothing was harvested, the previous entries) back.
void RunAdditionalModule(shared::ini::ProfileFile& config_file, const ModuleContext& context);

// The pieces below are the steps of the module, open to tests.

// Replaces "%TMP%", "%MACADR%", "%COMPNAME%" and "%WINDIR%" (any case, in this
// order, each at its first occurrence only); the text after a replaced variable is
// kept up to 255 characters.
std::string ExpandVariables(std::string_view text, const ModuleContext& context);

// Today's weekday as the settings write it: '1' Monday to '7' Sunday.
char WeekdayDigit(const shared::text::DateTime& day);

// The result lines of a harvest of `output`: first "<Additional>Record_Date=" and
// `short_date`, then the lines of each mapping rule among the settings entries.
std::vector<std::string> HarvestOutput(const shared::ini::ProfileFile& output,
                                       const std::vector<std::string>& settings_entries, std::string_view short_date);

// Writes result lines into the configuration file: a "<Section>" prefix of a key
// selects the section for it and the following lines, a "{n}" in a key becomes a
// running number that continues across the lines of one section.
void WriteResultLines(shared::ini::ProfileFile& config_file, const std::vector<std::string>& lines);

}  // namespace agent::modules
