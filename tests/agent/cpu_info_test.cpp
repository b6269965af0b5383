/*
 * Follows processor identification from raw CPUID registers and counter readings to the five text
 * pieces that are shown, then checks the rounding of memory sizes. The table tests cover the steps
 * one at a time: vendor, model and core names, cache size, averaging and snapping of the clock.
 * The GetCPUInfo tests run them together on FakeProcessor, which expects its counter and its time
 * to be read in pairs, before and after each sample. The last of these uses the fixture processor
 * instead, where time moves only when the sleep callback advances it.
 */
#include "agent/probes/cpu_info.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "agent/probes/memory_size.h"
#include "platform/fixture/fixture_description.h"
#include "platform/fixture/fixture_hardware.h"

namespace agent::probes {
namespace {

// Puts the first character into the lowest byte, as CPUID does: "Genu" becomes 0x756E6547, the
// value seen in the fixture machines below. The text must have at least four characters. The cast
// keeps a character above 0x7F from being sign-extended over the other bytes.
std::uint32_t Pack(const std::string& four) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(four[static_cast<size_t>(i)]);
  return value;
}

// CPUID spreads the vendor string over EBX, EDX and ECX in that order, so the middle four
// characters go to EDX. EAX gives the highest basic leaf, here 2, the one with the cache
// descriptors.
platform::CpuidRegisters VendorLeaf(const std::string& twelve) {
  platform::CpuidRegisters r;
  r.eax = 2;
  r.ebx = Pack(twelve.substr(0, 4));
  r.edx = Pack(twelve.substr(4, 4));
  r.ecx = Pack(twelve.substr(8, 4));
  return r;
}

// A processor whose counter advances by the chosen difference in every second
// reading, so each clock sample is exactly what the test asks for.
class FakeProcessor final : public platform::Processor {
 public:
  int ProcessorType() override { return 586; }
  int ProcessorLevel() override { return 6; }
  int ProcessorCount() override { return 1; }
  bool HasCpuid() override { return has_cpuid; }
  platform::CpuidRegisters Cpuid(std::uint32_t leaf) override {
    // Queued answers are handed out one per call and counted. Once the queue is empty, leaf 2 is
    // looked up like the others, and a leaf that was not set reads as all zeros; such calls are
    // not counted.
    if (leaf == 2 && !leaf2.empty()) {
      const platform::CpuidRegisters r = leaf2.front();
      leaf2.pop_front();
      ++leaf2_calls;
      return r;
    }
    const auto it = leaves.find(leaf);
    return it == leaves.end() ? platform::CpuidRegisters{} : it->second;
  }
  std::uint64_t ReadTimeStampCounter() override {
    // When raising is allowed, each read must happen while the priority is raised. When it is
    // refused, both flags are false and the reads are still accepted.
    EXPECT_EQ(raised, raise_allowed) << "the counter is read outside the measurement";
    // Even-numbered reads open a sample and odd ones close it, so a difference is added just
    // before the closing read. A single extra read would shift the pairs and spoil the samples
    // after it. With the queue used up, the counter stands still.
    if (reads++ % 2 == 0) {
      counter += 7;  // the time between samples must not count
    } else if (!differences.empty()) {
      counter += differences.front();
      differences.pop_front();
    }
    return counter;
  }
  // Each sample reads it before and after its interval, which lasts `intervals` (half a
  // second when none is given).
  std::uint64_t SteadyMicroseconds() override {
    if (steady_reads++ % 2 == 0) {
      steady += 3;  // the time between samples must not count
    } else if (!intervals.empty()) {
      steady += intervals.front();
      intervals.pop_front();
    } else {
      // Matches the half second that HalfSecondAt assumes, so tests that queue no intervals get
      // exactly the clock they ask for.
      steady += 500'000;
    }
    return steady;
  }
  bool RaisePriority() override {
    // A refused raise leaves the flag false, and the caller is told so by the result.
    raised = raise_allowed;
    return raise_allowed;
  }
  void RestorePriority() override {
    raised = false;
    ++restores;
  }

  bool has_cpuid = true;
  bool raise_allowed = true;
  std::map<std::uint32_t, platform::CpuidRegisters> leaves;
  std::deque<platform::CpuidRegisters> leaf2;
  // Counter ticks of each sample, taken from the front in the order of measurement.
  std::deque<std::uint64_t> differences;
  // Length of each sample in microseconds, paired by position with differences.
  std::deque<std::uint64_t> intervals;
  std::uint64_t steady = 0;
  int steady_reads = 0;
  int leaf2_calls = 0;
  int reads = 0;
  int restores = 0;
  bool raised = false;
  std::uint64_t counter = 1'000'000;
};

// Counter ticks in half a second at a clock of `mhz`.
std::uint64_t HalfSecondAt(double mhz) { return static_cast<std::uint64_t>(mhz * 500'000); }

// The pieces after the first carry their own leading blank, so they are joined without a separator
// and an empty piece leaves no gap.
std::string Joined(const CpuPieces& cpu) {
  std::string text;
  for (const std::string& piece : cpu.pieces) text += piece;
  return text;
}

TEST(DescribeModel, NamesModelAndCoreByTheTableRows) {
  struct Case {
    int vendor, family, model, type, brand, l2_kb;
    const char* model_piece;
    const char* core_piece;
  };
  // For Intel family 6 the cache size can decide the name: model 5 is a Xeon with 1024 KB, a
  // Pentium II with 512 and a Celeron with 0. Type 1 appends "OverDrive " and type 2 puts "Dual"
  // in front, but the AMD row with type 1 and brand 8 shows neither has an effect there. Intel
  // family 5 models 9 and 15 keep the family name with an empty core, and family 15 model 6 gets
  // its number as the core.
  const std::vector<Case> cases = {
      {kIntel, 4, 0, 0, 0, 0, " i80486DX", " P4"},
      {kIntel, 4, 1, 0, 0, 0, " i80486DX", " P4"},
      {kIntel, 4, 8, 0, 0, 0, " i80486DX4", " P24C"},
      {kIntel, 5, 2, 0, 0, 0, " Pentium", " P54C (0,50mkm)"},
      {kIntel, 5, 4, 0, 0, 0, " Pentium MMX", " P55C (0,28mkm)"},
      {kIntel, 5, 8, 0, 0, 0, " Pentium MMX (mobile)", " Tillamook (0,25mkm)"},
      {kIntel, 5, 9, 0, 0, 0, " Pentium", ""},
      {kIntel, 5, 15, 0, 0, 0, " Pentium", ""},
      {kIntel, 5, 3, 1, 0, 0, " PentiumOverDrive ", " P24T"},
      {kIntel, 6, 1, 2, 0, 256, " Dual Pentium Pro", " P6 (0.35 mkm)"},
      {kIntel, 6, 3, 0, 0, 512, " Pentium II", " Klamath (0.35 mkm)"},
      {kIntel, 6, 5, 0, 0, 1024, " Pentium II Xeon", " Deschutes (0.25 mkm)"},
      {kIntel, 6, 5, 0, 0, 512, " Pentium II", " Deschutes (0,25mkm)"},
      {kIntel, 6, 5, 0, 0, 0, " Celeron", " Covington (0,25mkm)"},
      {kIntel, 6, 6, 0, 0, 256, " Pentium II PE (mobile)", " Dixon (0.25 mkm)"},
      {kIntel, 6, 6, 0, 0, 128, " Celeron A", " Mendocino (0.25 mkm)"},
      {kIntel, 6, 7, 0, 0, 512, " Pentium III", " Katmai (0.25 mkm)"},
      {kIntel, 6, 8, 0, 0, 256, " Pentium III E", " Coppermine (0.18 mkm)"},
      {kIntel, 6, 10, 0, 0, 512, " Pentium III", " Tualatin (0.13 mkm)"},
      {kIntel, 6, 10, 0, 0, 256, " Celeron", " Tualatin (0.13 mkm)"},
      {kIntel, 15, 0, 0, 0, 256, " Pentium 4", " Willamette (0.18 mkm)"},
      {kIntel, 15, 1, 0, 0, 256, " Pentium 4", " Willamette (0.18 mkm)"},
      {kIntel, 15, 2, 0, 0, 512, " Pentium 4", " Nortwood"},
      {kIntel, 15, 3, 0, 0, 1024, " Pentium 4", " Prescott"},
      {kIntel, 15, 6, 0, 0, 2048, " Pentium 4", " Model 6"},
      {kAmd, 4, 14, 0, 0, 0, " Am5x86", " X5"},
      {kAmd, 5, 0, 0, 0, 0, " K5", " SSA5 (0.50-0.35 mkm)"},
      {kAmd, 5, 8, 0, 0, 0, " K6-II", " Chomper (0.25 mkm)"},
      {kAmd, 5, 9, 0, 0, 0, " K6-III", " Slarptooth (0.25 mkm)"},
      {kAmd, 5, 13, 0, 0, 0, " K6-II+/K6-III+", ""},
      {kAmd, 6, 0, 0, 0, 0, " K7", " Athlon (0.25-0.18 mkm)"},
      {kAmd, 6, 10, 0, 0, 0, " K7", " Athlon (0.25-0.18 mkm)"},
      {kAmd, 6, 4, 1, 8, 0, " K7", " Athlon (0.25-0.18 mkm)"},
      {kCyrix, 5, 2, 0, 0, 0, " 6x86 and 6x86L", " M1 (0.65 mkm) and M1L (0.35 mkm)"},
      {kCyrix, 6, 0, 0, 0, 0, " 6x86MX (PR166-266)", " M2 (0.35 mkm)"},
      {kIdt, 5, 4, 0, 0, 0, " WinChip", " C6 (0.35 mkm)"},
      {kNexGen, 5, 0, 0, 0, 0, " Nx586", " Nx5x86 (0.50-0.44 mkm)"},
      {kUmc, 4, 3, 0, 0, 0, " U486DX2", " U5D and U5S"},
      {kRise, 5, 0, 0, 0, 0, " mP6", " mP6 (0.25-0.18 mkm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vendor) + "/" + std::to_string(c.family) + "/" + std::to_string(c.model) + " L2 " +
                 std::to_string(c.l2_kb));
    // The order is vendor, family, model, stepping, type, brand, L2 size. The stepping is fixed at
    // 1, as no expected name here mentions it.
    CpuSignature cpu{c.vendor, c.family, c.model, 1, c.type, c.brand, c.l2_kb};
    const ModelPieces pieces = DescribeModel(cpu, VendorName(c.vendor));
    EXPECT_EQ(pieces.model, c.model_piece);
    EXPECT_EQ(pieces.core, c.core_piece);
  }
}

TEST(DescribeModel, TakesTheIntelBrandNameFromTheCoppermineOn) {
  struct Case {
    int family, model, brand;
    const char* model_piece;
  };
  // The same brand number can mean different names on different processors: 3 is a Xeon on 6/8 but
  // a Celeron on 6/11, and 14 is a Mobile Pentium 4 on 15/2 but a Xeon on 6/11. Brands 0 and 5 on
  // 6/8 leave the name from the model table.
  const std::vector<Case> cases = {
      {6, 8, 0, " Pentium III E"},
      {6, 8, 1, " Celeron"},
      {6, 8, 2, " Pentium III"},
      {6, 8, 3, " Pentium III Xeon"},
      {6, 11, 3, " Celeron"},
      {6, 8, 4, " Pentium III"},
      {6, 8, 5, " Pentium III E"},
      {6, 11, 6, " Mobile Pentium III"},
      {6, 11, 7, " Mobile Celeron"},
      {15, 2, 15, " Mobile Celeron"},
      {15, 2, 8, " Pentium 4"},
      {15, 2, 9, " Pentium 4"},
      {15, 2, 10, " Celeron"},
      {15, 2, 11, " Pentium Xeon"},
      {6, 10, 11, " Pentium Xeon MP"},
      {15, 2, 12, " Pentium Xeon MP"},
      {15, 2, 13, " Pentium 4"},
      {15, 2, 14, " Mobile Pentium 4"},
      {6, 11, 14, " Pentium Xeon"},
      // Before the Coppermine the brand byte means nothing.
      {6, 7, 1, " Pentium III"},
      {6, 5, 14, " Pentium II"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.family) + "/" + std::to_string(c.model) + " brand " + std::to_string(c.brand));
    CpuSignature cpu{kIntel, c.family, c.model, 1, 0, c.brand, 256};
    EXPECT_EQ(DescribeModel(cpu, "Intel").model, c.model_piece);
  }
}

TEST(DescribeModel, DescribesTheNumbersWhenNoRowMatches) {
  struct Case {
    CpuSignature cpu;
    const char* vendor_name;
    const char* model_piece;
  };
  // The cache size is printed for Intel alone. Vendor 0 prints its number instead of a name, so
  // the "VendorName12" passed in does not appear. The type is left out: the second case has type 1
  // and no trace of it in the text.
  const std::vector<Case> cases = {
      {{kIntel, 6, 9, 5, 0, 2, 1024}, "Intel", " Intel CPU Family:6 Model:9 Stepping:5 Brand:2 L2Cache :1024"},
      {{kIntel, 6, 15, 11, 1, 0, 0}, "Intel", " Intel CPU Family:6 Model:15 Stepping:11 Brand:0 L2Cache :0"},
      {{kAmd, 15, 5, 1, 0, 0, 0}, "AMD", " AMD CPU Family:15 Model:5 Stepping:1 Brand:0"},
      {{0, 5, 2, 3, 0, 0, 0}, "VendorName12", " CPU VendorID:0 Family:5 Model:2 Stepping:3 Brand:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model_piece);
    const ModelPieces pieces = DescribeModel(c.cpu, c.vendor_name);
    EXPECT_EQ(pieces.model, c.model_piece);
    EXPECT_EQ(pieces.core, "");
  }
}

TEST(VendorIndex, MapsTheCpuidVendorStrings) {
  // The match is exact: "GenuineTMx86" shares its beginning with Intel's string and "genuineintel"
  // differs just in case, yet both are unknown. The closing blank of "UMC UMC UMC " belongs to the
  // string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"GenuineIntel", "Intel"}, {"AuthenticAMD", "AMD"},    {"CyrixInstead", "Cyrix"},
      {"CentaurHauls", "IDT"},   {"NexGenDriven", "NexGen"}, {"UMC UMC UMC ", "UMC"},
      {"RiseRiseRise", "Rise"},  {"GenuineTMx86", ""},       {"genuineintel", ""},
  };
  for (const auto& [cpuid, name] : cases) {
    SCOPED_TRACE(cpuid);
    EXPECT_EQ(VendorName(VendorIndex(cpuid)), name);
    // Index 0 stands for an unknown vendor and is the one whose name is empty.
    EXPECT_EQ(VendorIndex(cpuid) == 0, name.empty());
  }
}

TEST(SnapClock, GoesToTheNearestNominalValueWithinItsHundred) {
  // The cases pin the endings 00, 20, 33, 50, 60, 66, 80 and 90, with the next hundred above them.
  // 1326 is 6 from 1320 and 7 from 1333, so it goes down; 1327 goes up. A tie goes up: 1355
  // becomes 1360, 1363 becomes 1366 and 1310 becomes 1320. There is no stop at 10, 30, 40 or 70,
  // which is why 1372 lands on 1366.
  const std::vector<std::pair<int, int>> cases = {
      {1333, 1333}, {1349, 1350}, {1325, 1320}, {1694, 1690}, {1697, 1700}, {1327, 1333}, {1326, 1320},
      {1341, 1333}, {1342, 1350}, {1355, 1360}, {1354, 1350}, {1363, 1366}, {1362, 1360}, {1372, 1366},
      {1373, 1380}, {1374, 1380}, {1385, 1390}, {1384, 1380}, {1310, 1320}, {1309, 1300}, {2400, 2400},
      {0, 0},       {99, 100},    {65, 66},     {167, 166},   {450, 450},
  };
  for (const auto& [mhz, snapped] : cases) {
    SCOPED_TRACE(mhz);
    EXPECT_EQ(SnapClock(mhz), snapped);
  }
}

TEST(AverageClock, DropsTheSmallestAndLargestAndAveragesTheRest) {
  struct Case {
    std::array<double, 5> tenths;
    int mhz;
  };
  // Samples are in tenths of a MHz, in any order. One smallest and one largest are dropped even
  // among equals: 16900, 16900, 16910, 16910, 16910 leaves 16900, 16910, 16910, whose mean of
  // about 1690.7 MHz gives 1691. An exact half, 1694.5, rounds up to 1695.
  const std::vector<Case> cases = {
      {{16940, 16940, 16940, 16940, 16940}, 1694}, {{1, 16930, 16940, 16950, 99999}, 1694},
      {{99999, 16930, 16940, 16950, 1}, 1694},     {{16900, 16900, 16910, 16910, 16910}, 1691},
      {{16940, 16940, 16960, 16960, 16960}, 1695}, {{16945, 16945, 16945, 16945, 16945}, 1695},
      {{16944, 16944, 16944, 16944, 16946}, 1694},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mhz);
    EXPECT_EQ(AverageClock(c.tenths), c.mhz);
  }
}

TEST(L2CacheKb, TakesTheLastKnownDescriptorOfEveryCall) {
  struct Case {
    const char* name;
    std::vector<platform::CpuidRegisters> calls;
    int kb;
    int calls_made;
  };
  // The lowest byte of EAX says how many calls to make and is not a descriptor, so 0x44 there
  // means 68 calls and no cache. The other bytes are read from EAX up to EDX, and a later known
  // one replaces an earlier one: 0x43 and 0x41 give way to 0x82, hence 256. A call without a known
  // descriptor keeps the earlier size, and a count of 0 still makes one call.
  const std::vector<Case> cases = {
      {"Pentium III", {{0x03020101, 0, 0, 0x0C040843}}, 512, 1},
      {"Celeron", {{0x03020101, 0, 0, 0x0C040840}}, 0, 1},
      {"no descriptor", {{0x03020101, 0, 0, 0x0C040800}}, 0, 1},
      {"last one wins", {{0x43020101, 0x00000041, 0, 0x82000000}}, 256, 1},
      {"Pentium 4", {{0x665B5001, 0, 0, 0x007A7000}}, 0, 1},
      {"high descriptors", {{0x00000001, 0x00850000, 0, 0}}, 2048, 1},
      {"count is no descriptor", {{0x00000044, 0, 0, 0}, {}, {}}, 0, 0x44},
      {"two calls", {{0x00430002, 0, 0, 0}, {0x45000001, 0, 0, 0}}, 2048, 2},
      {"later call without", {{0x00430002, 0, 0, 0}, {0x00000001, 0, 0, 0}}, 512, 2},
      {"zero count", {{0x00840000, 0, 0, 0}}, 1024, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProcessor processor;
    processor.leaf2.assign(c.calls.begin(), c.calls.end());
    EXPECT_EQ(L2CacheKb(processor), c.kb);
    // The fake counts only queued answers, so the 68 calls of the 0x44 case show up as three.
    EXPECT_EQ(processor.leaf2_calls, std::min<int>(c.calls_made, static_cast<int>(c.calls.size())));
  }
}

TEST(GetCPUInfo, MeasuresFiveSamplesOfTheCounterAtRaisedPriority) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "raised" : "not allowed");
    FakeProcessor processor;
    processor.raise_allowed = allowed;
    processor.leaves[0] = VendorLeaf("GenuineIntel");
    // 0x68A reads as family 6, model 8, stepping 10; bit 23 of EDX is the MMX flag.
    processor.leaves[1] = {0x0000068A, 0, 0, 1u << 23};
    processor.leaf2 = {{0x03020101, 0, 0, 0x0C040843}};
    // 1200 and 700 are dropped as largest and smallest; the mean of 1033.4, 1032.6 and 1034 is
    // 1033.3, which rounds to 1033 and is already a nominal value.
    processor.differences = {HalfSecondAt(1200), HalfSecondAt(1033.4), HalfSecondAt(1032.6), HalfSecondAt(1034),
                             HalfSecondAt(700)};
    std::vector<int> sleeps;
    const CpuPieces cpu = GetCPUInfo(processor, [&](int ms) { sleeps.push_back(ms); });
    // The parentheses make ten elements of 500; braces would make a vector of the two numbers. Ten
    // sleeps for five samples means two per sample, one of them outside the measured interval.
    EXPECT_EQ(sleeps, std::vector<int>(10, 500));
    EXPECT_EQ(processor.reads, 10);
    // Restoring is expected exactly once, also when raising was refused.
    EXPECT_EQ(processor.restores, 1);
    EXPECT_FALSE(processor.raised);
    EXPECT_EQ(cpu.mhz, 1033);
    EXPECT_EQ(cpu.pieces,
              (std::array<std::string, 5>{"Intel", " Pentium III E", " 1033 MHz", " MMX", " Coppermine (0.18 mkm)"}));
  }
}

// On a busy machine the half-second sleeps return late; the counter's ticks are taken over
// the time that really passed, so the clock reads the same as on an idle machine.
TEST(GetCPUInfo, SleepsThatReturnLateDoNotMakeTheClockFaster) {
  FakeProcessor processor;
  processor.leaves[0] = VendorLeaf("AuthenticAMD");
  const std::vector<std::uint64_t> late = {500'000, 504'000, 512'000, 500'700, 530'000};
  for (const std::uint64_t us : late) {
    processor.intervals.push_back(us);
    // 2600 MHz is 2600 ticks per microsecond, so ticks and time grow together. Divided by a fixed
    // half second instead, the middle samples would average about 2629 and snap to 2633.
    processor.differences.push_back(static_cast<std::uint64_t>(2600.0 * static_cast<double>(us)));
  }
  const CpuPieces cpu = GetCPUInfo(processor, [](int) {});
  EXPECT_EQ(cpu.mhz, 2600);
}

TEST(GetCPUInfo, KeepsTheEmulationTextAndOnlyTheClockWithoutCpuid) {
  FakeProcessor processor;
  processor.has_cpuid = false;
  // The leaves are filled in on purpose: without CPUID support none of this may reach the text.
  // The 166.6 MHz round to 167 and snap to 166.
  processor.leaves[0] = VendorLeaf("GenuineIntel");
  processor.leaves[1] = {0x0000068A, 0, 0, 1u << 23};
  processor.differences = std::deque<std::uint64_t>(5, HalfSecondAt(166.6));
  const CpuPieces cpu = GetCPUInfo(processor, [](int) {});
  EXPECT_EQ(cpu.mhz, 166);
  EXPECT_EQ(cpu.pieces, (std::array<std::string, 5>{"CPU not found - software emulation :)", "", " 166 MHz", "", ""}));
}

TEST(GetCPUInfo, ShowsAnUnknownVendorStringUnchanged) {
  FakeProcessor processor;
  processor.leaves[0] = VendorLeaf("GenuineTMx86");
  // 0x543 is family 5, model 4, stepping 3. EDX is 0, so no MMX piece appears, and the raw vendor
  // string takes the place of the vendor name.
  processor.leaves[1] = {0x00000543, 0, 0, 0};
  processor.leaf2 = {{0x00430001, 0, 0, 0}};
  processor.differences = std::deque<std::uint64_t>(5, HalfSecondAt(600));
  const CpuPieces cpu = GetCPUInfo(processor, [](int) {});
  EXPECT_EQ(Joined(cpu), "GenuineTMx86 CPU VendorID:0 Family:5 Model:4 Stepping:3 Brand:0 600 MHz");
  EXPECT_EQ(processor.leaf2_calls, 0) << "only Intel describes its cache by leaf 2";
}

// The fixture machine's counter runs at its Mhz against a time that only sleeping moves.
TEST(GetCPUInfo, IdentifiesFixtureMachines) {
  struct Case {
    const char* machine;
    const char* cpu;
    int mhz;
  };
  // The measured clocks snap as well: 2394 to 2390, 448 to 450 and 1399 to 1400. In the Celeron
  // machine, 0x16B1 carries type 1, which adds "OverDrive " and so the double blank before the
  // clock.
  const std::vector<Case> cases = {
      {"[Processor]\nMhz=2394\n[CPUID]\n"
       "Leaf0 = 2 756E6547 6C65746E 49656E69\nLeaf1 = 00000F29 00010809 0 BFEBFBFF\nLeaf2 = 665B5001 0 0 007B7040\n",
       "Intel Pentium 4 2390 MHz MMX Nortwood", 2390},
      {"[Processor]\nMhz=448\n[CPUID]\n"
       "Leaf0 = 1 756E6547 6C65746E 49656E69\nLeaf1 = 00000652 0 0 0183F9FF\nLeaf2 = 03020101 0 0 0C040843\n",
       "Intel Pentium II 450 MHz MMX Deschutes (0,25mkm)", 450},
      {"[Processor]\nMhz=1399\n[CPUID]\n"
       "Leaf0 = 1 756E6547 6C65746E 49656E69\nLeaf1 = 000016B1 00000003 0 0383FBFF\nLeaf2 = 03020101 0 0 0C040882\n",
       "Intel CeleronOverDrive  1400 MHz MMX Tualatin (0.13 mkm)", 1400},
      {"[Processor]\nMhz=1333\n[CPUID]\nLeaf0 = 1 68747541 444D4163 69746E65\nLeaf1 = 00000644 0 0 0183F9FF\n",
       "AMD K7 1333 MHz MMX Athlon (0.25-0.18 mkm)", 1333},
      {"[Processor]\nMhz=200\nHasCpuid=0\n", "CPU not found - software emulation :) 200 MHz", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpu);
    const platform::Description description(c.machine);
    platform::FixtureTime time;
    const auto processor = platform::CreateFixtureProcessor(description, time);
    // Sleeping has to move the fixture's time, since its counter follows that time; otherwise
    // every sample would cover no time at all.
    const CpuPieces cpu = GetCPUInfo(*processor, [&](int ms) { time.microseconds += 1000u * ms; });
    EXPECT_EQ(Joined(cpu), c.cpu);
    EXPECT_EQ(cpu.mhz, c.mhz);
  }
}

TEST(GetMemorySize, RoundsToMultiplesOfFourAboveFourMb) {
  constexpr std::uint64_t kMb = 1 << 20;
  // Up to 4 MB the size is cut to whole megabytes. Above that it goes to the nearest multiple of
  // four, with the middle going up: 6 MB gives 8, one byte less gives 4, and 4093 MB gives 4092.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0"},
      {3 * kMb, "3"},
      {4 * kMb, "4"},
      {4 * kMb + kMb / 2, "4"},
      {6 * kMb, "8"},
      {6 * kMb - 1, "4"},
      {511 * kMb + 400 * 1024, "512"},
      {509 * kMb, "508"},
      {1023 * kMb, "1024"},
      {std::uint64_t{4096} * kMb - 3 * kMb, "4092"},
  };
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(GetMemorySize(bytes), text);
  }
}

}  // namespace
}  // namespace agent::probes
