// Times the two INI implementations on a configuration file of the size the agent
// writes (about 60 000 bytes, 600 keys). A report, not a test: it prints figures and
// always succeeds, so it can run on any machine without thresholds to tune.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/util/tux_ini_file.h"
#include "shared/ini/profile_file.h"
#include "shared/signature/make_signature.h"
#include "shared/text/codepage.h"

namespace {

using Clock = std::chrono::steady_clock;
using shared::ini::ProfileFile;

// An odd count gives MedianMicros a true middle sample: with 15 runs it is samples[7], with seven
// on either side.
constexpr int kRepetitions = 15;
constexpr size_t kKeyCount = 600;
// Length of each value in bytes. It does not vary with index or salt, so rewriting the values
// leaves their total size unchanged.
constexpr size_t kValueLength = 86;

// One key to look up or write. Its position in the vector matters too, because MakeValue derives
// the value from that index.
struct Key {
  std::string section;
  std::string name;
};

// Sections of an agent's file with the share of keys each one gets; the software
// and device lists dominate as they do on a real office computer.
struct SectionPlan {
  const char* name;
  const char* prefix;
  // A relative share, not a count: the weights add up to 98, so 30 yields 600 * 30 / 98 = 183
  // keys. Zero marks a section that gets a fixed line in place of generated keys.
  int weight;
};
// Sections are written to the file in this order, and the last one with a weight above zero
// absorbs the rounding remainder.
constexpr SectionPlan kPlan[] = {
    {"Info", "Info_", 2},
    {"Computer", "Comp_", 3},
    {"Windows", "Win_", 3},
    {"Windows_Devices", "Win_Dev_", 14},
    {"Windows_Soft", "Win_Soft_", 30},
    {"Windows_Services", "Win_Serv_", 10},
    {"Network", "Net_", 3},
    {"Disks", "Disk_", 3},
    {"Memory", "Mem_", 2},
    {"Printers", "Prn_", 2},
    {"Users", "User_", 3},
    {"Hardware_Changes", "HW_Change_", 5},
    {"Software_Changes", "SW_Change_", 6},
    {"Config_changes", "Change_", 12},
    {"Signature", "", 0},
};

// A value of about 80 characters mixing Latin and Cyrillic text as installed
// programs and devices report it; `salt` makes each repetition's writes real changes.
std::string MakeValue(size_t index, int salt) {
  static const std::string kCyrillic = shared::text::Ru("Программа учёта компьютеров ");
  std::string value = "Microsoft Office " + std::to_string(2000 + index % 25) + " " + kCyrillic + "v" +
                      std::to_string(index) + "." + std::to_string(salt) + " ";
  while (value.size() < kValueLength) value += static_cast<char>('A' + (value.size() + index) % 26);
  // Trims a value whose text was already longer than the limit before any padding; a padded value
  // has exactly this length and stays as it is.
  value.resize(kValueLength);
  return value;
}

// Returns the file text together with its keys in file order. A first pass sums the weights and
// finds the section that takes the remainder; the second writes the sections and hands out the
// keys.
std::pair<std::string, std::vector<Key>> MakeConfiguration() {
  int total_weight = 0;
  const SectionPlan* last_keyed = nullptr;
  for (const SectionPlan& plan : kPlan) {
    total_weight += plan.weight;
    if (plan.weight > 0) last_keyed = &plan;
  }

  std::vector<Key> keys;
  std::string text;
  size_t given = 0;
  for (const SectionPlan& plan : kPlan) {
    text += "[";
    text += plan.name;
    text += "]\r\n";
    if (plan.weight == 0) {
      text += "0=0000-0000-0000-0000-0000-0000-0000-0000\r\n\r\n";
      continue;
    }
    // Multiplying before dividing keeps small shares alive in integer arithmetic: Info gets 600 *
    // 2 / 98 = 12, while 2 / 98 on its own would be 0.
    size_t count = kKeyCount * static_cast<size_t>(plan.weight) / static_cast<size_t>(total_weight);
    // The sections before Config_changes receive 521 keys, so it gets 79 where its own share would
    // round down to 73, and the total is exactly kKeyCount.
    if (&plan == last_keyed) count = kKeyCount - given;  // rounding leaves the rest to it
    for (size_t i = 0; i < count; ++i) {
      Key key{plan.name, plan.prefix + std::to_string(i)};
      // keys.size() is still the index this key is about to take, so key i starts with
      // MakeValue(i, 0). The text must be built before the key is moved into the vector.
      text += key.name + "=" + MakeValue(keys.size(), 0) + "\r\n";
      keys.push_back(std::move(key));
    }
    given += count;
    text += "\r\n";
  }
  return {std::move(text), std::move(keys)};
}

// Replaces the whole file, which is what lets the setup steps use it to undo earlier writes.
// Binary mode keeps the CR LF pairs as they are.
void WriteFileOrDie(const std::string& path, const std::string& content) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // The close is checked as well, since buffered bytes may reach the disk only then and a full
  // disk would show up there.
  if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Takes the result by value and moves the content out, so it also works for types that cannot be
// copied, such as the unique_ptr from TuxIniFile::Create.
template <class T>
T OrDie(shared::Result<T> result) {
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.error().Text().c_str());
    std::exit(1);
  }
  return std::move(result).value();
}

// Overload for calls that report success or failure without a value, such as a flush.
void OrDie(const shared::Status& status) {
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.error().Text().c_str());
    std::exit(1);
  }
}

// Results are folded into this so the optimiser cannot drop the measured calls.
size_t g_sink = 0;

// Runs `setup` untimed and `measured` timed, `kRepetitions` times; the median in
// microseconds. Setup restores the file so every repetition starts alike.
double MedianMicros(const std::function<void(int)>& setup, const std::function<void(int)>& measured) {
  std::vector<double> samples;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    setup(rep);
    const auto start = Clock::now();
    measured(rep);
    const auto stop = Clock::now();
    samples.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
  }
  std::sort(samples.begin(), samples.end());
  // The median ignores a few slow runs caused by other activity on the machine, which would pull
  // an average upwards.
  return samples[samples.size() / 2];
}

// `total` is the median time in microseconds of one whole run, and `ops` is the number of
// operations in that run.
struct Row {
  std::string operation;
  size_t ops;
  double total;
};

void PrintTable(const std::vector<Row>& rows) {
  std::printf("%-44s %6s %12s %12s\n", "operation", "ops", "total us", "per op us");
  for (const Row& row : rows) {
    std::printf("%-44s %6zu %12.1f %12.3f\n", row.operation.c_str(), row.ops, row.total,
                row.total / static_cast<double>(row.ops));
  }
}

}  // namespace

int main() {
  // mkdtemp overwrites the X characters in place with a unique suffix, so this has to be a
  // modifiable string, and it holds the real folder name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "ini_bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = pattern;
  const std::string path = (folder / "config.ini").string();
  const std::string tux_path = (folder / "console.ini").string();

  // `text` and `keys` below are references into this pair, and the lambdas capture them in turn,
  // so it has to live until the end of main.
  const auto configuration = MakeConfiguration();
  const std::string& text = configuration.first;
  const std::vector<Key>& keys = configuration.second;
  WriteFileOrDie(path, text);
  // Each library gets its own file with the same content, so writes measured for one do not change
  // the input of the other.
  WriteFileOrDie(tux_path, text);
  std::printf("file: %zu bytes, %zu keys, %zu sections, median of %d runs\n\n", text.size(), keys.size(),
              std::size(kPlan), kRepetitions);

  const auto restore = [&](int) { WriteFileOrDie(path, text); };
  const auto nothing = [](int) {};
  std::vector<Row> rows;

  // The instance is created and destroyed inside the measured call, so the figure covers closing
  // as well as opening.
  rows.push_back({"ProfileFile Open (load + parse)", 1, MedianMicros(nothing, [&](int) {
                    ProfileFile file = OrDie(ProfileFile::Open(path, ProfileFile::Mode::kReadOnly));
                    g_sink += file.ReadSections().size();
                  })});

  {
    // One instance, opened outside the clock, serves the three read measurements. The block ends
    // its life before the write measurements start replacing the file.
    const ProfileFile file = OrDie(ProfileFile::Open(path, ProfileFile::Mode::kReadOnly));
    rows.push_back({"ProfileFile ReadString", keys.size(), MedianMicros(nothing, [&](int) {
                      for (const Key& key : keys) g_sink += file.ReadString(key.section, key.name, "").size();
                    })});
    // The section list is fetched anew inside the clock, so the figure includes ReadSections as
    // well as one ReadEntries call per section.
    rows.push_back({"ProfileFile ReadEntries (all sections)", std::size(kPlan), MedianMicros(nothing, [&](int) {
                      for (const std::string& section : file.ReadSections()) {
                        g_sink += file.ReadEntries(section).size();
                      }
                    })});
    rows.push_back({"MakeSignature", 1,
                    MedianMicros(nothing, [&](int) { g_sink += shared::signature::MakeSignature(file).size(); })});
  }

  // The new values are built untimed so the figures hold only the library's work.
  std::vector<std::string> values(keys.size());
  const auto make_values = [&](int rep) {
    // The configuration was made with salt 0, so rep + 1 gives salts 1 to 15: the value of key 7
    // holds "v7.0" in the original text and "v7.1" in the first run.
    for (size_t i = 0; i < keys.size(); ++i) values[i] = MakeValue(i, rep + 1);
  };

  // Lives outside the lambdas so that setup can pass an open file to the measured call. Its
  // destruction then falls in a later setup or in an explicit reset, both outside the clock.
  std::unique_ptr<ProfileFile> writable;
  const auto open_writable = [&](int rep) {
    restore(rep);
    make_values(rep);
    writable.reset();
    writable = std::make_unique<ProfileFile>(OrDie(ProfileFile::Open(path)));
  };

  // Kept in a variable because the ratio printed at the end needs it as well as the table.
  const double writes_and_flush = MedianMicros(open_writable, [&](int) {
    for (size_t i = 0; i < keys.size(); ++i) writable->WriteString(keys[i].section, keys[i].name, values[i]);
    OrDie(writable->Flush());
  });
  rows.push_back({"ProfileFile WriteString x600 + one Flush", keys.size(), writes_and_flush});

  const double writes_only = MedianMicros(open_writable, [&](int) {
    for (size_t i = 0; i < keys.size(); ++i) writable->WriteString(keys[i].section, keys[i].name, values[i]);
  });
  rows.push_back({"ProfileFile WriteString x600 (no Flush)", keys.size(), writes_only});
  writable.reset();  // the pending writes of the last run are flushed here, untimed

  // The single WriteString belongs to the setup, so only the flush is timed. It must follow
  // open_writable, which refreshes values[0] and opens the file it goes to.
  const double one_flush = MedianMicros(
      [&](int rep) {
        open_writable(rep);
        writable->WriteString(keys[0].section, keys[0].name, values[0]);
      },
      [&](int) { OrDie(writable->Flush()); });
  rows.push_back({"ProfileFile Flush after one changed value", 1, one_flush});
  writable.reset();

  // TuxIniFile holds its file while it lives, so each run ends with the instance gone
  // before the next one opens the file again.
  const auto tux_restore = [&](int) { WriteFileOrDie(tux_path, text); };
  rows.push_back({"TuxIniFile Create (load + parse)", 1, MedianMicros(tux_restore, [&](int) {
                    auto file = OrDie(console::util::TuxIniFile::Create(tux_path, true));
                    console::util::Lines sections;
                    file->ReadSections(sections);
                    g_sink += sections.size();
                  })});

  {
    auto file = OrDie(console::util::TuxIniFile::Create(tux_path, true));
    rows.push_back({"TuxIniFile ReadString", keys.size(), MedianMicros(nothing, [&](int) {
                      for (const Key& key : keys) g_sink += file->ReadString(key.section, key.name, "").size();
                    })});
  }

  std::unique_ptr<console::util::TuxIniFile> tux;
  const auto open_tux = [&](int rep) {
    // The old instance goes first, so the restored text is the last thing written to the file
    // before Create opens it.
    tux.reset();
    tux_restore(rep);
    make_values(rep);
    tux = OrDie(console::util::TuxIniFile::Create(tux_path, false));
  };
  rows.push_back({"TuxIniFile WriteString x600 + UpdateFile", keys.size(), MedianMicros(open_tux, [&](int) {
                    for (size_t i = 0; i < keys.size(); ++i) {
                      tux->WriteString(keys[i].section, keys[i].name, values[i]);
                    }
                    OrDie(tux->UpdateFile());
                  })});
  // Mirrors the single-value ProfileFile measurement: the change is made untimed and only
  // UpdateFile is on the clock.
  const double tux_one = MedianMicros(
      [&](int rep) {
        open_tux(rep);
        tux->WriteString(keys[0].section, keys[0].name, values[0]);
      },
      [&](int) { OrDie(tux->UpdateFile()); });
  rows.push_back({"TuxIniFile UpdateFile after one changed value", 1, tux_one});
  // Ends the last instance before its folder is deleted.
  tux.reset();

  PrintTable(rows);
  std::printf(
      "\nProfileFile: 600 writes + 1 flush / 1 flush = %.2f (1 = one file write; 600 if each write reached the disk)\n",
      writes_and_flush / one_flush);
  std::printf("ProfileFile: 600 writes without flush = %.1f us, the flush alone = %.1f us\n", writes_only, one_flush);
  std::printf("(checksum %zu)\n", g_sink);

  std::error_code ignored;
  // The error_code overload does not throw on a file system error, so a leftover folder cannot
  // turn a finished report into a failure.
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
