#pragma once

// A MemoryRegistry that lives in one export file: a change is written to the file at
// once (replacing it safely), and a change the file cannot take is undone, so that
// memory and file never disagree.

#include <functional>
#include <string>

#include "platform/common/memory_registry.h"
#include "shared/util/result.h"

namespace platform {

class RegStateFile {
 public:
  explicit RegStateFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // Later changes go to another file (the content moves with them).
  void set_path(std::string path) { path_ = std::move(path); }

  MemoryRegistry& tree() { return tree_; }

  // Replaces the tree by the file's content; a missing file is an empty registry.
  shared::Status Load();
  // Takes the current tree as the state that Undo returns to, without writing it.
  void Settle();

  // Runs `change` on the tree; when it reports a change, writes the file. False when
  // nothing changed or the file could not be written (the change is then undone).
  bool Change(const std::function<bool(MemoryRegistry&)>& change);
  // Writes the tree to the file; on failure the tree stays as it is.
  shared::Status Save();
  // Returns the tree to the last state written or settled.
  void Undo();

 private:
  std::string path_;
  MemoryRegistry tree_;
  RegFile saved_;
};

}  // namespace platform
