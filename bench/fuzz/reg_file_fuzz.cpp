// Reads arbitrary bytes as a registry export (.reg) and checks what the agent's
// registry memory relies on: what the writer makes of a parsed file parses back to the
// same keys and values, and writing that again gives the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/fuzz/fuzz_support.h"
#include "platform/common/reg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto parsed = platform::ParseRegFile(input);
  if (!parsed.ok()) return 0;
  for (const platform::RegFileKey& key : parsed->keys) {
    if (key.remove) FUZZ_CHECK(key.entries.empty());
  }
  const std::string written = platform::WriteRegFile(*parsed);
  auto again = platform::ParseRegFile(written);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == *parsed);
  FUZZ_CHECK(platform::WriteRegFile(*again) == written);
  return 0;
}
