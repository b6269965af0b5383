#pragma once

// The signature of a configuration file: 32 characters (digits and upper-case Latin
// letters) in eight groups of four joined by "-". The agent writes it to [Signature]
// "0"; the watchdog recomputes it with this same code and compares.

#include <string>

#include "shared/ini/profile_file.h"
#include "shared/ini/profile_view.h"

namespace shared::signature {

// The constants are part of the stored format: changing any of them makes every
// signature written before look forged.
inline constexpr unsigned kStartValue = 'M';   // every accumulator starts here
inline constexpr unsigned kFoldingBound = 'Z';  // highest code an accumulator may hold
inline constexpr unsigned kFoldingStep = 42;    // = 'Z' - '0': a folded value stays at or above '1'
inline constexpr unsigned kGapRemap = 7;        // moves ':'..'@' back to '3'..'9'

inline constexpr char kSignatureSection[] = "Signature";

// Sums, over every entry of every section whose name does not contain "Signature",
// the line name "=" value as the reader sees it.
std::string MakeSignature(const ini::ProfileFile& file);
// The same over a read-only view, in one pass over its entries.
std::string MakeSignature(const ini::ProfileView& file);

}  // namespace shared::signature
