/*
 * Turns a configuration file into nodes for display. ReadConfigTree checks existence and size
 * before parsing, then asks the parsed file for its sections, their keys and the values.
 * CfgFileNodes wraps it for callers without error handling: a failure becomes a node with the
 * message, a missing file an empty list.
 */
#include "shared/ini/config_tree.h"

#include "platform/api/file_system.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/printable.h"
#include "shared/util/config_file_limit.h"

namespace shared::ini {

using shared::text::Printable;
using shared::text::Ru;

namespace {

constexpr char kMissing[] = "File not found";

}  // namespace

shared::Result<std::vector<ConfigNode>> ReadConfigTree(const std::string& path) {
  // Checked here because ProfileFile::Open takes a missing file for an empty one.
  if (!platform::FileExists(path)) return shared::Error{kMissing, path};
  if (const auto size = platform::FileSize(path); size && *size > shared::kMaxConfigFileBytes) {
    return shared::Error{Ru("Файл слишком велик для файла конфигурации (") + std::to_string(*size) + Ru(" байт)"),
                         path};
  }
  auto opened = ProfileFile::Open(path, ProfileFile::Mode::kReadOnly);
  if (!opened) return shared::Error{Ru("Ошибка чтения файла ") + Printable(opened.error().Text()), path};
  const ProfileFile& ini = *opened;
  std::vector<ConfigNode> out;
  for (const std::string& section : ini.ReadSections()) {
    ConfigNode node{Printable(section), {}};
    // ReadKeys lists repeats but ReadString gives the first match, so "a=1" and "a=2" show as "a :
    // 1" twice.
    for (const std::string& key : ini.ReadKeys(section))
      node.children.push_back(ConfigNode{Printable(key + " : " + ini.ReadString(section, key, "")), {}});
    out.push_back(std::move(node));
  }
  return out;
}

std::vector<ConfigNode> CfgFileNodes(const std::string& path) {
  auto tree = ReadConfigTree(path);
  if (tree) return std::move(*tree);
  // The message text tells a missing file from other errors, so both functions must use the same
  // constant.
  if (tree.error().message == kMissing) return {};
  return {ConfigNode{tree.error().message, {}}};
}

}  // namespace shared::ini
