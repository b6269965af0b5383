#include "watchdog/core/config_view.h"

#include "platform/api/file_system.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/printable.h"
#include "shared/util/config_file_limit.h"

namespace watchdog::core {

using shared::text::Printable;
using shared::text::Ru;

std::vector<ViewNode> CfgFileNodes(const std::string& path) {
  std::vector<ViewNode> out;
  if (!platform::FileExists(path)) return out;
  if (const auto size = platform::FileSize(path); size && *size > shared::kMaxConfigFileBytes) {
    out.push_back(ViewNode{Ru("Файл слишком велик для файла конфигурации (") + std::to_string(*size) + Ru(" байт)"), {}});
    return out;
  }
  auto opened = shared::ini::ProfileFile::Open(path, shared::ini::ProfileFile::Mode::kReadOnly);
  if (!opened) {
    out.push_back(ViewNode{Ru("Ошибка чтения файла ") + Printable(opened.error().Text()), {}});
    return out;
  }
  const shared::ini::ProfileFile& ini = *opened;
  for (const std::string& section : ini.ReadSections()) {
    ViewNode node{Printable(section), {}};
    for (const std::string& key : ini.ReadKeys(section))
      node.children.push_back(ViewNode{Printable(key + " : " + ini.ReadString(section, key, "")), {}});
    out.push_back(std::move(node));
  }
  return out;
}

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
