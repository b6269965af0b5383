/*
 * Keeps a few values under one registry key between runs and reports how they differ from the
 * current ones. Named values pass through WriteRegValue, which creates the key if needed,
 * compares, overwrites and, if asked, adds a history entry that History reads back. The checks of
 * processor clock and free space apply their own thresholds and do nothing while the key is
 * absent, so a call that creates it has to come first.
 */
#include "agent/changes/registry_memory.h"

#include <cstdlib>

#include "shared/text/numbers.h"

namespace agent::changes {
namespace {

using platform::RegRoot;
using platform::RegValue;

// Brings a stored value into the text form used for comparison: a DWORD 2400 becomes "2400", and a
// missing value becomes empty text.
std::string TextOf(const std::optional<RegValue>& value) {
  if (!value) return {};
  if (value->type == platform::RegType::kDword) return std::to_string(value->AsDword());
  return value->data;
}

}  // namespace

// The registry and the clock are kept as references and must outlive this object.
RegistryMemory::RegistryMemory(platform::Registry& registry, bool local_machine, std::string program_file_name,
                               const shared::Clock& clock, shared::text::DateTimeFormats formats)
    : registry_(registry),
      local_machine_(local_machine),
      program_file_name_(std::move(program_file_name)),
      clock_(clock),
      formats_(std::move(formats)) {}

RegRoot RegistryMemory::root() const { return local_machine_ ? RegRoot::kLocalMachine : RegRoot::kCurrentUser; }

bool RegistryMemory::OpenOrCreate(ChangeList& changes) {
  if (registry_.KeyExists(root(), kMemoryKey)) return true;
  // The parent is created before its subkey, and a failure of either leaves the change list
  // untouched.
  if (!registry_.CreateKey(root(), kMemoryParentKey) || !registry_.CreateKey(root(), kMemoryKey)) return false;
  changes.push_back("First start of " + program_file_name_ + " for current User");
  return true;
}

void RegistryMemory::CheckRegValue(ChangeList& changes, const std::string& name, const std::string& value,
                                   bool with_history) {
  WriteRegValue(changes, name, value, true, with_history);
}

// Without `compare` the value is overwritten silently. With it, a value not stored before is also
// written silently and becomes the baseline for the next run.
void RegistryMemory::WriteRegValue(ChangeList& changes, const std::string& name, const std::string& value,
                                   bool compare, bool with_history) {
  if (!OpenOrCreate(changes)) return;
  // An empty result stands for both "do not compare" and "nothing stored", which share the plain
  // write at the end.
  const auto stored = compare ? registry_.ReadValue(root(), kMemoryKey, name) : std::nullopt;
  if (stored) {
    const std::string old_value = TextOf(stored);
    if (old_value == value) return;
    // WriteConfigChanges searches for the word ATTENTION when it shortens its section, so the two
    // spellings must stay the same.
    changes.push_back("ATTENTION! " + name + " has changed FROM :" + old_value + " TO :" + value);
    registry_.WriteValue(root(), kMemoryKey, name, RegValue::String(value));
    if (with_history && registry_.CreateKey(root(), kHistoryKey)) {
      // The formatted time becomes the value name, which History returns as the first half of each
      // pair.
      const std::string when = shared::text::ShortDateLongTime(clock_.Now(), formats_);
      registry_.WriteValue(root(), kHistoryKey, when, RegValue::String(name + " " + old_value + " -> " + value));
    }
    return;
  }
  registry_.WriteValue(root(), kMemoryKey, name, RegValue::String(value));
}

void RegistryMemory::CheckCPUclock(ChangeList& changes, int mhz) {
  // The reference always lives under the current user, whatever the configured root.
  constexpr RegRoot kClockRoot = RegRoot::kCurrentUser;
  if (!registry_.KeyExists(kClockRoot, kMemoryKey)) return;
  const std::string mhz_text = std::to_string(mhz);
  // On the first check the current reading becomes the reference, so the comparison below finds no
  // difference.
  if (!registry_.ReadValue(kClockRoot, kMemoryKey, "CPUclock_in_MHz")) {
    registry_.WriteValue(kClockRoot, kMemoryKey, "CPUclock_in_MHz", RegValue::String(mhz_text));
  }
  // A stored reference that is no number is replaced as if the clock had changed.
  const auto stored = shared::text::ParseInteger(TextOf(registry_.ReadValue(kClockRoot, kMemoryKey, "CPUclock_in_MHz")));
  // Widened before multiplying so the product cannot overflow int. The division truncates: 2400
  // MHz allows 120, 1999 MHz allows 99.
  const long long tolerance = static_cast<long long>(mhz) * 5 / 100;
  // A difference equal to the tolerance is still accepted. Nothing is written within it, so small
  // deviations do not shift the reference.
  if (!stored || std::llabs(static_cast<long long>(*stored) - mhz) > tolerance) {
    CheckRegValue(changes, "CPUclock_in_MHz", mhz_text, false);
  }
}

void RegistryMemory::CheckTotalFree(ChangeList& changes, long long total_free_mb, long long max_change_mb) {
  if (!registry_.KeyExists(root(), kMemoryKey)) return;
  const auto stored = registry_.ReadValue(root(), kMemoryKey, "TotalFree");
  if (stored) {
    // Stored text that is no number is replaced by the current figure, which makes the difference
    // 0 and suppresses the report.
    const long long before = stored->type == platform::RegType::kDword
                                 ? static_cast<long long>(stored->AsDword())
                                 : shared::text::ParseInteger(stored->data).value_or(total_free_mb);
    // Only a fall counts, as growth makes the difference negative. With 50000 before, 47000 now
    // and a limit of 2000, the line reports 3000Mb.
    if (before - total_free_mb > max_change_mb) {
      changes.push_back("Common HDD free space has decreased ON " + std::to_string(before - total_free_mb) +
                        "Mb ( to " + std::to_string(total_free_mb) + "Mb )");
    }
  }
  registry_.WriteValue(root(), kMemoryKey, "TotalFree", RegValue::Dword(static_cast<unsigned>(total_free_mb)));
}

std::vector<std::pair<std::string, std::string>> RegistryMemory::History() {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& name : registry_.ValueNames(root(), kHistoryKey)) {
    entries.emplace_back(name, TextOf(registry_.ReadValue(root(), kHistoryKey, name)));
  }
  return entries;
}

}  // namespace agent::changes
