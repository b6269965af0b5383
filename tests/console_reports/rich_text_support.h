#pragma once

// What the rich-text tests make themselves: a real PNG image of one red pixel, built
// here with its checksums so that any reader of PNG accepts it.

#include <cstdint>
#include <string>

namespace console::reports {

inline std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::string BigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string PngChunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
}

inline std::string TinyPng() {
  const std::string header = BigEndian(1) + BigEndian(1) + std::string("\x08\x02\x00\x00\x00", 5);  // 1x1 RGB
  const std::string row("\x00\xFF\x00\x00", 4);  // filter byte, then one red pixel
  // zlib: a stored deflate block holding the row, then its Adler-32.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : row) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const std::string zlib = std::string("\x78\x01\x01\x04\x00\xFB\xFF", 7) + row + BigEndian((b << 16) | a);
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", zlib) + PngChunk("IEND", "");
}

}  // namespace console::reports
