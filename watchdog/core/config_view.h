#pragma once

// What the configuration viewer shows for a node of the result tree: a caption and a
// tree of texts (code page 1251). The window only displays it.

#include <string>
#include <vector>

#include "watchdog/core/result_tree.h"

namespace watchdog::core {

struct ViewNode {
  std::string text;
  std::vector<ViewNode> children;
};

struct ConfigView {
  std::string caption;
  std::vector<ViewNode> nodes;  // top level
};

// Every section of the file in file order, each with "key : value" children (values
// as the profile functions read them, control characters shown as "\xNN"). Nothing
// for a file that does not exist; one node saying why for a file that cannot be read
// or is too large for a configuration file.
std::vector<ViewNode> CfgFileNodes(const std::string& path);

// The viewer for a result node: "Файл не найден" for a node without a file; otherwise
// the path first, then the file's sections, under the caption of the computer node
// on the way to the top ("Просмотр конфигурации" when there is none).
ConfigView ViewOfResult(const ResultTree& tree, int node);

}  // namespace watchdog::core
