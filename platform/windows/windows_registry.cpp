// The Win32 registry. Names and texts go through the wide functions and are turned
// into code page 1251 here, so a system whose ANSI code page is another one still
// gives the programs their own text.
#include "platform/windows/windows_registry.h"

#include <vector>

#include "platform/windows/windows_io.h"

namespace platform {
namespace {

using windows_io::Narrow;
using windows_io::Wide;

// The return after the switch is reached just by a value outside the enumeration.
HKEY RootKey(RegRoot root) {
  switch (root) {
    case RegRoot::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegRoot::kCurrentUser:
      return HKEY_CURRENT_USER;
    case RegRoot::kDynData:
      // This root exists on Windows 95 and 98; on the NT family opening a key below it fails, and
      // the readers see a missing key.
      return HKEY_DYN_DATA;
  }
  return HKEY_LOCAL_MACHINE;
}

// The registry functions refuse a path that starts with a backslash: "\Software\X" becomes
// "Software\X". An empty result names the root itself.
std::wstring KeyPath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  return Wide(path);
}

// Holds one opened key and closes it at the end of the scope; a copy would close the same handle
// twice. Test the object before using get(): a missing key and a denied one both leave it null.
class Key {
 public:
  Key(RegRoot root, std::string_view path, REGSAM access) {
    if (::RegOpenKeyExW(RootKey(root), KeyPath(path).c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

// Types without a case here, REG_QWORD for example, become kOther, and their original number is
// not kept.
RegType TypeOf(DWORD type) {
  switch (type) {
    case REG_SZ:
      return RegType::kString;
    case REG_EXPAND_SZ:
      return RegType::kExpandString;
    case REG_DWORD:
      return RegType::kDword;
    case REG_BINARY:
      return RegType::kBinary;
    case REG_MULTI_SZ:
      return RegType::kMultiString;
    default:
      return RegType::kOther;
  }
}

class WindowsRegistry final : public Registry {
 public:
  // Really asks whether the key opens for reading, so a key without read access counts as absent.
  bool KeyExists(RegRoot root, std::string_view path) override { return static_cast<bool>(Key(root, path, KEY_READ)); }

  bool CreateKey(RegRoot root, std::string_view path) override {
    HKEY key = nullptr;
    // Creates missing parent keys too, and succeeds for a key that already exists without touching
    // its contents.
    if (::RegCreateKeyExW(RootKey(root), KeyPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
      return false;
    ::RegCloseKey(key);
    return true;
  }

  std::vector<std::string> Subkeys(RegRoot root, std::string_view path) override {
    std::vector<std::string> names;
    const Key key(root, path, KEY_READ);
    if (!key) return names;
    for (DWORD index = 0;; ++index) {
      wchar_t name[256] = {};
      // The call replaces the length with that of the name found, so it is set again for each
      // round. Key names have at most 255 characters, plus the zero.
      DWORD length = 256;
      const LONG code = ::RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (code == ERROR_NO_MORE_ITEMS) break;
      if (code != ERROR_SUCCESS) continue;
      names.push_back(Narrow(std::wstring_view(name, length)));
    }
    return names;
  }

  std::vector<std::string> ValueNames(RegRoot root, std::string_view path) override {
    std::vector<std::string> names;
    const Key key(root, path, KEY_READ);
    if (!key) return names;
    // A value name can have 16383 characters, too many for a comfortable stack array, so one
    // buffer serves the whole loop.
    std::vector<wchar_t> name(16384);
    for (DWORD index = 0;; ++index) {
      DWORD length = static_cast<DWORD>(name.size());
      const LONG code = ::RegEnumValueW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (code == ERROR_NO_MORE_ITEMS) break;
      if (code != ERROR_SUCCESS) continue;
      names.push_back(Narrow(std::wstring_view(name.data(), length)));
    }
    return names;
  }

  std::optional<RegValue> ReadValue(RegRoot root, std::string_view path, std::string_view name) override {
    const Key key(root, path, KEY_QUERY_VALUE);
    if (!key) return std::nullopt;
    const std::wstring wide_name = Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    // Asks just for the size; a missing value ends here.
    if (::RegQueryValueExW(key.get(), wide_name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    // The spare bytes keep the buffer from being empty for a value of size 0: with a null data
    // pointer the next call would again be a mere size query.
    std::vector<BYTE> data(size + 2);
    LONG code = ERROR_MORE_DATA;
    while (code == ERROR_MORE_DATA) {
      size = static_cast<DWORD>(data.size());
      code = ::RegQueryValueExW(key.get(), wide_name.c_str(), nullptr, &type, data.data(), &size);
      // The value can grow between the two calls; `size` then holds the new need and the read is
      // repeated.
      if (code == ERROR_MORE_DATA) data.resize(size + 2);
    }
    if (code != ERROR_SUCCESS) return std::nullopt;
    RegValue value;
    value.type = TypeOf(type);
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
      // The size is in bytes and need not be even: 7 bytes give 3 characters and the odd one is
      // dropped.
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
      if (type == REG_MULTI_SZ) {
        // Each string with its zero, then one more zero, however the writer ended it.
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        text += std::wstring(2, L'\0');
        // An empty list has no string to end, so of the two zeros one stays.
        if (text.size() == 2) text.resize(1);
      } else {
        // A string ends at its first zero, as the A functions read it.
        text.resize(std::wcslen(text.c_str()));
      }
      value.data = Narrow(text);
    } else {
      // Other types keep their raw bytes; a DWORD is four bytes, the lowest first.
      value.data.assign(reinterpret_cast<const char*>(data.data()), size);
    }
    return value;
  }

  bool WriteValue(RegRoot root, std::string_view path, std::string_view name, const RegValue& value) override {
    // The key must exist already, for opening does not create it; CreateKey has to come first.
    const Key key(root, path, KEY_SET_VALUE);
    if (!key) return false;
    DWORD type = REG_BINARY;
    std::string bytes;
    switch (value.type) {
      case RegType::kString:
      case RegType::kExpandString:
      case RegType::kMultiString: {
        type = value.type == RegType::kString ? REG_SZ : value.type == RegType::kExpandString ? REG_EXPAND_SZ : REG_MULTI_SZ;
        std::wstring text = Wide(value.data);
        // A single string is stored with its zero: "ab" becomes 3 characters, 6 bytes. A
        // multi-string has to bring its own zeros, in the form ReadValue returns.
        if (value.type != RegType::kMultiString) text.push_back(L'\0');
        bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        break;
      }
      case RegType::kDword:
        type = REG_DWORD;
        bytes = value.data;
        // A DWORD must have exactly four bytes: shorter data gets zeros as its high bytes, longer
        // data is cut.
        bytes.resize(4, '\0');
        break;
      case RegType::kBinary:
      case RegType::kOther:
        type = REG_BINARY;
        bytes = value.data;
        break;
    }
    return ::RegSetValueExW(key.get(), Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
  }

  bool DeleteValue(RegRoot root, std::string_view path, std::string_view name) override {
    const Key key(root, path, KEY_SET_VALUE);
    return key && ::RegDeleteValueW(key.get(), Wide(name).c_str()) == ERROR_SUCCESS;
  }

  bool DeleteKey(RegRoot root, std::string_view path) override {
    const std::wstring wide = KeyPath(path);
    // An empty path, or one of backslashes alone, would mean the root itself, so it is refused
    // before anything is deleted.
    if (wide.empty()) return false;
    // Everything below first, then the key itself.
    {
      // The inner scope closes this handle before the key is deleted, since a key stays marked for
      // deletion while a handle to it is open. If emptying fails part of the way, what was already
      // deleted stays deleted and the key remains.
      const Key key(root, path, KEY_ALL_ACCESS);
      if (!key) return false;
      if (::RegDeleteTreeW(key.get(), nullptr) != ERROR_SUCCESS) return false;
    }
    // RegDeleteKeyW refuses a key that still has subkeys, hence the emptying first.
    return ::RegDeleteKeyW(RootKey(root), wide.c_str()) == ERROR_SUCCESS;
  }
};

}  // namespace

std::unique_ptr<Registry> CreateWindowsRegistry() { return std::make_unique<WindowsRegistry>(); }

}  // namespace platform
