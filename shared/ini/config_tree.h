#pragma once

// The section/key tree of a configuration file as the console's current-configuration
// tab and the watchdog's viewer show it: one node per section in file order, each with
// "key : value" children (values as the profile functions read them, control
// characters shown as "\xNN"). Code page 1251.

#include <string>
#include <vector>

#include "shared/util/result.h"

namespace shared::ini {

struct ConfigNode {
  std::string text;
  std::vector<ConfigNode> children;
};

// The sections of the file; an error for a file that is missing, cannot be read or is
// too large for a configuration file.
shared::Result<std::vector<ConfigNode>> ReadConfigTree(const std::string& path);

// Nothing for a file that does not exist; one node saying why for a file that cannot
// be read or is too large for a configuration file; else ReadConfigTree's sections.
std::vector<ConfigNode> CfgFileNodes(const std::string& path);

}  // namespace shared::ini
