#pragma once

// Windows has no file-size limit to make a disk look full. The Windows build compiles
// the tests that use one against this stand-in, and their cases that rely on the
// limit are left out of the run (tests/windows/googletest.cmake names them).

#include <cstdint>

namespace test_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t /*bytes*/) {}
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

}  // namespace test_support
