/*
 * Erases the kAmnestySections, among them the Config_changes section the check reads, from the
 * file of one result node after a confirmed question.
 */
#include "watchdog/core/amnesty.h"

#include "platform/api/file_system.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"

namespace watchdog::core {

shared::Status Amnesty(const ResultTree& tree, int node, const CheckHooks& hooks) {
  if (node < 0 || node >= tree.size()) return shared::Status::Ok();
  const std::string& file = tree[node].file;
  if (file.empty() || !platform::FileExists(file)) return shared::Status::Ok();
  // Without a confirm hook the answer counts as No and nothing is erased.
  if (!hooks.confirm ||
      !hooks.confirm(shared::text::Ru("Удалить секции [Config changes],[Post_Accounts] и [Remote Access] ?")))
    return shared::Status::Ok();
  auto opened = shared::ini::ProfileFile::Open(file);
  if (!opened) return opened.error();
  for (const char* section : kAmnestySections) opened->EraseSection(section);
  // Closing comes before the message, so "Готово!" appears only once the save has succeeded.
  const shared::Status saved = opened->Close();
  if (!saved.ok()) return saved;
  if (hooks.message) hooks.message(shared::text::Ru("Готово!"));
  return shared::Status::Ok();
}

}  // namespace watchdog::core
