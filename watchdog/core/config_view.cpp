#include "watchdog/core/config_view.h"

#include "shared/text/codepage.h"
#include "shared/text/printable.h"

namespace watchdog::core {

using shared::text::Printable;
using shared::text::Ru;

ConfigView ViewOfResult(const ResultTree& tree, int node) {
  ConfigView view;
  view.caption = Ru("Просмотр");
  if (node < 0 || node >= tree.size() || tree[node].file.empty()) {
    view.nodes.push_back(ViewNode{Ru("Файл не найден"), {}});
    return view;
  }
  const std::string& file = tree[node].file;
  const int computer = tree.AncestorWithIcon(node, kIconComputer);
  view.caption = computer >= 0 ? tree[computer].text : Ru("Просмотр конфигурации");
  view.nodes.push_back(ViewNode{Printable(file), {}});
  for (ViewNode& section : CfgFileNodes(file)) view.nodes.push_back(std::move(section));
  return view;
}

}  // namespace watchdog::core
