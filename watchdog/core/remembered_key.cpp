#include "watchdog/core/remembered_key.h"

#include <algorithm>
#include <optional>

namespace watchdog::core {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool Misread(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == ' ' || byte == '=' || byte == ';' || byte == '[' || byte == ']' ||
         byte == '"' || byte == '\'' || byte == '%';
}

// True when the profile functions would read `text` back as something else, as an
// entry's key or value.
bool NeedsEncoding(std::string_view text) {
  if (text.empty()) return false;
  const auto front = static_cast<unsigned char>(text.front());
  const auto back = static_cast<unsigned char>(text.back());
  if (front == '%' || front == ';' || front == '[' || front == ' ' || back == ' ') return true;
  // Quotes around a value are dropped on reading.
  if (text.size() >= 2 && (front == '"' || front == '\'') && back == front) return true;
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || byte == '=';
  });
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

}  // namespace

std::string RememberedKey(std::string_view text) {
  if (!NeedsEncoding(text)) return std::string(text);
  std::string out = "%";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (Misread(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string NameOfRememberedKey(std::string_view stored) {
  if (stored.empty() || stored.front() != '%') return std::string(stored);
  std::string out;
  for (size_t i = 1; i < stored.size(); ++i) {
    const auto high = stored[i] == '%' && i + 2 < stored.size() ? HexDigit(stored[i + 1]) : std::nullopt;
    const auto low = high ? HexDigit(stored[i + 2]) : std::nullopt;
    if (low) {
      out += static_cast<char>(*high * 16 + *low);
      i += 2;
    } else {
      out += stored[i];
    }
  }
  return out;
}

}  // namespace watchdog::core
