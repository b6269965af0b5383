#pragma once

// A registry held in memory: both roots, key and value names compared without regard
// to case (as the system folds them), subkeys and values kept in the order they were
// created. The backends that have no registry of their own keep their keys in one.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/registry.h"
#include "platform/common/reg_file.h"

namespace platform {

class MemoryRegistry : public Registry {
 public:
  MemoryRegistry();
  ~MemoryRegistry() override;
  MemoryRegistry(MemoryRegistry&&) noexcept;
  MemoryRegistry& operator=(MemoryRegistry&&) noexcept;

  // Carries out the blocks of an export in order: keys are created (or deleted with
  // "[-KEY]"), values written or deleted; a key path names an existing key whatever
  // its case.
  void Load(const RegFile& file);
  // Every key of both roots, each after its parent, in creation order; a root gets a
  // block only when it holds values.
  RegFile Export() const;
  // Empties both roots.
  void Clear();

  bool KeyExists(RegRoot root, std::string_view path) override;
  bool CreateKey(RegRoot root, std::string_view path) override;
  std::vector<std::string> Subkeys(RegRoot root, std::string_view path) override;
  std::vector<std::string> ValueNames(RegRoot root, std::string_view path) override;
  std::optional<RegValue> ReadValue(RegRoot root, std::string_view path, std::string_view name) override;
  bool WriteValue(RegRoot root, std::string_view path, std::string_view name, const RegValue& value) override;
  bool DeleteValue(RegRoot root, std::string_view path, std::string_view name) override;
  // The root itself cannot be deleted.
  bool DeleteKey(RegRoot root, std::string_view path) override;

 private:
  struct Node;
  Node* Find(RegRoot root, std::string_view path) const;
  Node& RootNode(RegRoot root) const;

  std::unique_ptr<Node> local_machine_;
  std::unique_ptr<Node> current_user_;
  std::unique_ptr<Node> dyn_data_;
};

}  // namespace platform
