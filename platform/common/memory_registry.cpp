/*
 * Holds a registry in memory as three trees of nodes, one for each root, in which a node owns its
 * values and its subkeys. Names are compared by a case-folded copy stored beside the spelling
 * first given, and plain vectors keep the order of creation. The methods that take a path walk
 * down from the root node one part at a time. Load replays a registry file through the same
 * create, write and delete methods that callers use, and Export walks the trees back into such a
 * file.
 */
#include "platform/common/memory_registry.h"

#include <algorithm>

#include "platform/common/reg_path.h"
#include "shared/text/upper_case.h"

namespace platform {

using shared::text::FoldCase;

struct MemoryRegistry::Node {
  struct Value {
    std::string name;
    // Must be FoldCase(name): lookups fold only the sought name and compare it with this copy.
    std::string folded;
    RegValue value;
  };

  std::string name;
  std::string folded;
  std::vector<Value> values;
  // Held by pointer, so a Node keeps its address when the vector grows; a Value does not, so a
  // FindValue result holds only until values are added or erased.
  std::vector<std::unique_ptr<Node>> children;

  Node* Child(std::string_view child_name) const {
    const std::string key = FoldCase(child_name);
    for (const auto& child : children) {
      if (child->folded == key) return child.get();
    }
    return nullptr;
  }

  Value* FindValue(std::string_view value_name) {
    const std::string key = FoldCase(value_name);
    for (auto& value : values) {
      if (value.folded == key) return &value;
    }
    return nullptr;
  }

  // Writes a key before its subkeys. A root without values gets no entry, but an empty key below
  // it does, so that it is not lost. Under the root, "Software" with a child "App" gives
  // "Software", then "Software\App".
  void Export(RegRoot root, const std::string& path, RegFile& file) const {
    if (!path.empty() || !values.empty()) {
      RegFileKey key{root, path, false, {}};
      for (const auto& value : values) key.entries.push_back({value.name, value.value});
      file.keys.push_back(std::move(key));
    }
    for (const auto& child : children)
      child->Export(root, path.empty() ? child->name : path + '\\' + child->name, file);
  }
};

MemoryRegistry::MemoryRegistry()
    : local_machine_(std::make_unique<Node>()), current_user_(std::make_unique<Node>()), dyn_data_(std::make_unique<Node>()) {}
MemoryRegistry::~MemoryRegistry() = default;
MemoryRegistry::MemoryRegistry(MemoryRegistry&&) noexcept = default;
MemoryRegistry& MemoryRegistry::operator=(MemoryRegistry&&) noexcept = default;

// Const yet hands out a changeable node, which lets Find serve both the readers and the writers.
MemoryRegistry::Node& MemoryRegistry::RootNode(RegRoot root) const {
  switch (root) {
    case RegRoot::kLocalMachine:
      return *local_machine_;
    case RegRoot::kCurrentUser:
      return *current_user_;
    case RegRoot::kDynData:
      break;
  }
  return *dyn_data_;
}

// A path without parts gives the root node itself; one missing part gives null.
MemoryRegistry::Node* MemoryRegistry::Find(RegRoot root, std::string_view path) const {
  Node* node = &RootNode(root);
  for (const auto part : SplitRegPath(path)) {
    node = node->Child(part);
    if (!node) return nullptr;
  }
  return node;
}

void MemoryRegistry::Clear() {
  local_machine_ = std::make_unique<Node>();
  current_user_ = std::make_unique<Node>();
  dyn_data_ = std::make_unique<Node>();
}

// Applies the file on top of the present content, in file order: a key removed and then listed
// again starts empty.
void MemoryRegistry::Load(const RegFile& file) {
  for (const auto& key : file.keys) {
    if (key.remove) {
      DeleteKey(key.root, key.path);
      continue;
    }
    // Needed before the entries, as WriteValue refuses a missing key.
    CreateKey(key.root, key.path);
    for (const auto& entry : key.entries) {
      if (entry.value) {
        WriteValue(key.root, key.path, entry.name, *entry.value);
      } else {
        DeleteValue(key.root, key.path, entry.name);
      }
    }
  }
}

RegFile MemoryRegistry::Export() const {
  RegFile file;
  local_machine_->Export(RegRoot::kLocalMachine, "", file);
  current_user_->Export(RegRoot::kCurrentUser, "", file);
  dyn_data_->Export(RegRoot::kDynData, "", file);
  return file;
}

bool MemoryRegistry::KeyExists(RegRoot root, std::string_view path) { return Find(root, path) != nullptr; }

// Parts that exist keep their spelling: "software\New" beside an existing "SOFTWARE" only adds
// "New" under it.
bool MemoryRegistry::CreateKey(RegRoot root, std::string_view path) {
  Node* node = &RootNode(root);
  for (const auto part : SplitRegPath(path)) {
    Node* child = node->Child(part);
    if (!child) {
      auto created = std::make_unique<Node>();
      created->name = std::string(part);
      created->folded = FoldCase(part);
      // Taken before the move below, which leaves `created` null.
      child = created.get();
      node->children.push_back(std::move(created));
    }
    node = child;
  }
  return true;
}

// A missing key and a key without subkeys both give an empty list.
std::vector<std::string> MemoryRegistry::Subkeys(RegRoot root, std::string_view path) {
  std::vector<std::string> names;
  if (const Node* node = Find(root, path)) {
    for (const auto& child : node->children) names.push_back(child->name);
  }
  return names;
}

std::vector<std::string> MemoryRegistry::ValueNames(RegRoot root, std::string_view path) {
  std::vector<std::string> names;
  if (const Node* node = Find(root, path)) {
    for (const auto& value : node->values) names.push_back(value.name);
  }
  return names;
}

std::optional<RegValue> MemoryRegistry::ReadValue(RegRoot root, std::string_view path, std::string_view name) {
  Node* node = Find(root, path);
  if (!node) return std::nullopt;
  const auto* value = node->FindValue(name);
  if (!value) return std::nullopt;
  return value->value;
}

bool MemoryRegistry::WriteValue(RegRoot root, std::string_view path, std::string_view name, const RegValue& value) {
  Node* node = Find(root, path);
  if (!node) return false;
  // An existing value keeps its place and the case of its name, as in the system.
  if (auto* existing = node->FindValue(name)) {
    // Replaces the type together with the data.
    existing->value = value;
  } else {
    node->values.push_back({std::string(name), FoldCase(name), value});
  }
  return true;
}

bool MemoryRegistry::DeleteValue(RegRoot root, std::string_view path, std::string_view name) {
  Node* node = Find(root, path);
  if (!node) return false;
  const std::string key = FoldCase(name);
  const auto it =
      std::find_if(node->values.begin(), node->values.end(), [&](const auto& v) { return v.folded == key; });
  if (it == node->values.end()) return false;
  // Later values move up, so the order of the rest stays.
  node->values.erase(it);
  return true;
}

// Finds the parent and erases the last part there: for "A\B\C" it looks up "A\B" and drops "C"
// with its whole subtree. A root cannot be deleted, having no parent.
bool MemoryRegistry::DeleteKey(RegRoot root, std::string_view path) {
  auto parts = SplitRegPath(path);
  if (parts.empty()) return false;
  const std::string_view last = parts.back();
  parts.pop_back();
  Node* parent = Find(root, JoinRegPath(parts));
  if (!parent) return false;
  const std::string key = FoldCase(last);
  auto& children = parent->children;
  const auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->folded == key; });
  if (it == children.end()) return false;
  children.erase(it);
  return true;
}

}  // namespace platform
