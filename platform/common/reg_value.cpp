/*
 * Packs a number into four bytes, lowest first, and back: 0x12345678 becomes 78 56 34 12.
 */
#include "platform/api/registry.h"

namespace platform {

RegValue RegValue::Dword(unsigned value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return {RegType::kDword, bytes};
}

unsigned RegValue::AsDword() const {
  if (type != RegType::kDword) return 0;
  unsigned value = 0;
  // Without the unsigned char step, bytes from 0x80 up could sign-extend over the higher ones.
  for (size_t i = 0; i < 4 && i < data.size(); ++i) value |= static_cast<unsigned>(static_cast<unsigned char>(data[i])) << (8 * i);
  return value;
}

}  // namespace platform
