#pragma once

// Temporary files that safe replacements (ReplaceFile, StreamedReplacement, HeldFile)
// of killed programs left behind. Every writer holds a lock on its temporary file
// from its creation until it is renamed or removed, so a temporary whose lock is free
// has no writer any more and can go.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AbandonedTemporary {
  std::string name;  // without the folder
  std::uint64_t size = 0;
};

// True for the name a safe replacement gives its temporary file: a dot, the name of
// the file being replaced, a dot and six letters or digits (".device.dbf.Xa81Qz").
bool IsReplacementTemporaryName(std::string_view name);

// Removes the plain files directly in `folder` whose name is a temporary's name and
// whose writer is gone; returns what was removed. Nothing else is ever touched: other
// names, links, folders, and temporaries whose writer still holds them stay. With
// `of_file`, only the temporaries of that one file are looked at (a folder that the
// agents of many computers share, whose locks another computer's writer may not show).
std::vector<AbandonedTemporary> RemoveAbandonedTemporaries(const std::string& folder, std::string_view of_file = {});

}  // namespace platform
