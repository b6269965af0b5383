#pragma once

// The Windows registry as the agent sees it: two roots, keys named by paths with "\"
// between the parts (a leading "\" is allowed), key and value names compared without
// regard to case, subkeys and values listed in the order the registry keeps them.
// The default value of a key has the empty name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// HKEY_DYN_DATA exists on the 95/98 family only.
enum class RegRoot { kLocalMachine, kCurrentUser, kDynData };

enum class RegType { kString, kExpandString, kDword, kBinary, kMultiString, kOther };

struct RegValue {
  RegType type = RegType::kString;
  // Text of string and expandable-string values (code page 1251, without the closing
  // zero); four little-endian bytes of a DWORD; the raw bytes of any other type (a
  // multi-string is its strings each followed by a zero byte, then one more zero).
  std::string data;

  static RegValue String(std::string text) { return {RegType::kString, std::move(text)}; }
  static RegValue Dword(unsigned value);
  // The DWORD value; 0 for other types.
  unsigned AsDword() const;

  friend bool operator==(const RegValue&, const RegValue&) = default;
};

class Registry {
 public:
  virtual ~Registry() = default;

  virtual bool KeyExists(RegRoot root, std::string_view path) = 0;
  // Creates the key and every missing parent; true when the key exists afterwards.
  virtual bool CreateKey(RegRoot root, std::string_view path) = 0;
  virtual std::vector<std::string> Subkeys(RegRoot root, std::string_view path) = 0;
  virtual std::vector<std::string> ValueNames(RegRoot root, std::string_view path) = 0;
  virtual std::optional<RegValue> ReadValue(RegRoot root, std::string_view path, std::string_view name) = 0;
  // The key must exist. False when the value cannot be written.
  virtual bool WriteValue(RegRoot root, std::string_view path, std::string_view name, const RegValue& value) = 0;
  virtual bool DeleteValue(RegRoot root, std::string_view path, std::string_view name) = 0;
  // Deletes the key with everything below it.
  virtual bool DeleteKey(RegRoot root, std::string_view path) = 0;
};

}  // namespace platform
