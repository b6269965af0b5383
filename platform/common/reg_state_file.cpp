/*
 * Keeps the tree and the file in step through `saved_`, the export that Undo rebuilds the tree
 * from.
 */
#include "platform/common/reg_state_file.h"

#include "platform/api/file_system.h"

namespace platform {

shared::Status RegStateFile::Load() {
  // Emptied before reading, so a failed load leaves an empty tree.
  tree_.Clear();
  saved_ = {};
  if (!FileExists(path_)) return shared::Status::Ok();
  auto bytes = ReadWholeFile(path_);
  if (!bytes.ok()) return bytes.error();
  auto file = ParseRegFile(*bytes);
  if (!file.ok()) return shared::Error{file.error().message, path_};
  tree_.Load(*file);
  saved_ = tree_.Export();
  return shared::Status::Ok();
}

void RegStateFile::Settle() { saved_ = tree_.Export(); }

shared::Status RegStateFile::Save() {
  RegFile state = tree_.Export();
  if (auto written = ReplaceFile(path_, WriteRegFile(state)); !written.ok()) return written;
  // Set only once the file is replaced; after a failed write Undo still leads back to the earlier
  // state.
  saved_ = std::move(state);
  return shared::Status::Ok();
}

void RegStateFile::Undo() {
  tree_.Clear();
  tree_.Load(saved_);
}

bool RegStateFile::Change(const std::function<bool(MemoryRegistry&)>& change) {
  if (!change(tree_)) return false;
  if (Save().ok()) return true;
  Undo();
  return false;
}

}  // namespace platform
