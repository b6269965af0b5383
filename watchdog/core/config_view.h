#pragma once

// What the configuration viewer shows for a node of the result tree: a caption and a
// tree of texts (code page 1251). The window only displays it.

#include <string>
#include <vector>

#include "shared/ini/config_tree.h"
#include "watchdog/core/result_tree.h"

namespace watchdog::core {

using ViewNode = shared::ini::ConfigNode;
using shared::ini::CfgFileNodes;

struct ConfigView {
  std::string caption;
  std::vector<ViewNode> nodes;  // top level
};

// The viewer for a result node: "Файл не найден" for a node without a file; otherwise
// the path first, then the file's sections, under the caption of the computer node
// on the way to the top ("Просмотр конфигурации" when there is none).
ConfigView ViewOfResult(const ResultTree& tree, int node);

}  // namespace watchdog::core
