/*
 * Identifies the processor through CPUID, measures its clock and returns the findings as text
 * pieces plus a rounded MHz figure. GetCPUInfo runs the steps: leaf 0 gives the vendor, leaf 1 the
 * signature numbers, and the time stamp counter the speed. For Intel the L2 size is read before
 * the model lookup, because some table rows differ only by it. The signature then passes through
 * the model table and, for newer Intel processors, the brand index to become a name and a core.
 * Without CPUID only the clock is measured, and the first piece keeps its fixed text.
 */
#include "agent/probes/cpu_info.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace agent::probes {
namespace {

struct Vendor {
  const char* cpuid;
  const char* name;
};

// The position in this table is the vendor index less one.
constexpr Vendor kVendors[] = {
    {"GenuineIntel", "Intel"},  {"AuthenticAMD", "AMD"}, {"CyrixInstead", "Cyrix"}, {"CentaurHauls", "IDT"},
    {"NexGenDriven", "NexGen"}, {"UMC UMC UMC", "UMC"},  {"RiseRiseRise", "Rise"},
};

// Row limits are compared with "larger than", so -1 lets even a cache size of 0 match.
constexpr int kAnyL2 = -1;

// Both ends of the model range belong to the row. A new row must stand before any broader row for
// the same vendor, family and models, or it is never reached.
struct ModelRow {
  int vendor;
  int family;
  int model_from;
  int model_to;
  int l2_above;  // the row applies only to an L2 cache larger than this, kAnyL2 for any
  const char* name;
  const char* core;
};

// First matching row wins, so rows told apart by the L2 size come largest first.
constexpr ModelRow kModels[] = {
    {kIntel, 4, 0, 1, kAnyL2, "i80486DX", "P4"},
    {kIntel, 4, 2, 2, kAnyL2, "i80486SX", "P23"},
    {kIntel, 4, 3, 3, kAnyL2, "i80486DX2", "P24"},
    {kIntel, 4, 4, 4, kAnyL2, "i80486SL", "P4"},
    {kIntel, 4, 5, 5, kAnyL2, "i80486SX2", "P23"},
    {kIntel, 4, 7, 7, kAnyL2, "i80486DX2WB", "P24"},
    {kIntel, 4, 8, 8, kAnyL2, "i80486DX4", "P24C"},
    {kIntel, 4, 9, 9, kAnyL2, "i80486DX4WB", "P24C"},

    {kIntel, 5, 0, 1, kAnyL2, "Pentium", "P5 (0,80mkm)"},
    {kIntel, 5, 2, 2, kAnyL2, "Pentium", "P54C (0,50mkm)"},
    {kIntel, 5, 3, 3, kAnyL2, "Pentium", "P24T"},
    {kIntel, 5, 6, 6, kAnyL2, "Pentium", "P5"},
    {kIntel, 5, 7, 7, kAnyL2, "Pentium", "P54C (0,35mkm)"},
    {kIntel, 5, 4, 4, kAnyL2, "Pentium MMX", "P55C (0,28mkm)"},
    {kIntel, 5, 5, 5, kAnyL2, "DX4", ""},
    {kIntel, 5, 8, 8, kAnyL2, "Pentium MMX (mobile)", "Tillamook (0,25mkm)"},
    {kIntel, 5, 9, 15, kAnyL2, "Pentium", ""},

    {kIntel, 6, 0, 0, kAnyL2, "Pentium Pro", "P6 (0.50 mkm)"},
    {kIntel, 6, 1, 1, kAnyL2, "Pentium Pro", "P6 (0.35 mkm)"},
    {kIntel, 6, 2, 2, kAnyL2, "Pentium II", "P6T (0.25 mkm)"},
    {kIntel, 6, 3, 3, kAnyL2, "Pentium II", "Klamath (0.35 mkm)"},
    {kIntel, 6, 4, 4, kAnyL2, "Pentium II", "P55CT (P54 OverDrive)"},
    {kIntel, 6, 5, 5, 512, "Pentium II Xeon", "Deschutes (0.25 mkm)"},
    {kIntel, 6, 5, 5, 0, "Pentium II", "Deschutes (0,25mkm)"},
    {kIntel, 6, 5, 5, kAnyL2, "Celeron", "Covington (0,25mkm)"},
    {kIntel, 6, 6, 6, 255, "Pentium II PE (mobile)", "Dixon (0.25 mkm)"},
    {kIntel, 6, 6, 6, kAnyL2, "Celeron A", "Mendocino (0.25 mkm)"},
    {kIntel, 6, 7, 7, 512, "Pentium III Xeon", "Tanner (0.25 mkm)"},
    {kIntel, 6, 7, 7, kAnyL2, "Pentium III", "Katmai (0.25 mkm)"},
    {kIntel, 6, 8, 8, kAnyL2, "Pentium III E", "Coppermine (0.18 mkm)"},
    {kIntel, 6, 10, 10, 256, "Pentium III", "Tualatin (0.13 mkm)"},
    {kIntel, 6, 10, 10, kAnyL2, "Celeron", "Tualatin (0.13 mkm)"},
    {kIntel, 6, 11, 11, kAnyL2, "Pentium III E", "Tualatin (0.13 mkm)"},

    {kIntel, 15, 0, 1, kAnyL2, "Pentium 4", "Willamette (0.18 mkm)"},
    {kIntel, 15, 2, 2, kAnyL2, "Pentium 4", "Nortwood"},
    {kIntel, 15, 3, 3, kAnyL2, "Pentium 4", "Prescott"},

    {kAmd, 4, 1, 1, kAnyL2, "Am486DX", ""},
    {kAmd, 4, 3, 3, kAnyL2, "Am486DX2", ""},
    {kAmd, 4, 7, 7, kAnyL2, "Am486DX2", ""},
    {kAmd, 4, 8, 9, kAnyL2, "Am486DX4", ""},
    {kAmd, 4, 14, 15, kAnyL2, "Am5x86", "X5"},
    {kAmd, 5, 0, 0, kAnyL2, "K5", "SSA5 (0.50-0.35 mkm)"},
    {kAmd, 5, 1, 3, kAnyL2, "K5-5k86 (PR120, PR133)", "5k86 (0.35 mkm)"},
    {kAmd, 5, 6, 6, kAnyL2, "K6", "K6 (0.30 mkm)"},
    {kAmd, 5, 7, 7, kAnyL2, "K6", "Little Foot (0.25 mkm)"},
    {kAmd, 5, 8, 8, kAnyL2, "K6-II", "Chomper (0.25 mkm)"},
    {kAmd, 5, 9, 9, kAnyL2, "K6-III", "Slarptooth (0.25 mkm)"},
    {kAmd, 5, 13, 13, kAnyL2, "K6-II+/K6-III+", ""},
    {kAmd, 6, 0, 15, kAnyL2, "K7", "Athlon (0.25-0.18 mkm)"},

    {kCyrix, 4, 0, 0, kAnyL2, "Cx486SLC/DLC", "M0.5"},
    {kCyrix, 4, 1, 1, kAnyL2, "Cx486S", "M0.6"},
    {kCyrix, 4, 2, 2, kAnyL2, "Cx486DX/DX2/DX4", "M0.7"},
    {kCyrix, 4, 4, 4, kAnyL2, "Media GX", "Gx86"},
    {kCyrix, 4, 9, 9, kAnyL2, "5x86", "M0.9 or M1sc (0.65 mkm)"},
    {kCyrix, 5, 2, 3, kAnyL2, "6x86 and 6x86L", "M1 (0.65 mkm) and M1L (0.35 mkm)"},
    {kCyrix, 5, 4, 4, kAnyL2, "MediaGXm", "GXm"},
    {kCyrix, 6, 0, 0, kAnyL2, "6x86MX (PR166-266)", "M2 (0.35 mkm)"},
    {kCyrix, 6, 2, 2, kAnyL2, "M-II (PR300-433)", "M2 (0.35-0.25 mkm)"},
    {kCyrix, 6, 5, 5, kAnyL2, "VIA Cyrix III", ""},

    {kIdt, 5, 4, 4, kAnyL2, "WinChip", "C6 (0.35 mkm)"},
    {kIdt, 5, 8, 8, kAnyL2, "WinChip 2x", "W2x (0.35-0.25 mkm)"},
    {kIdt, 5, 9, 9, kAnyL2, "WinChip 3", "W3 (0.25 mkm)"},

    {kNexGen, 5, 0, 0, kAnyL2, "Nx586", "Nx5x86 (0.50-0.44 mkm)"},
    {kNexGen, 6, 0, 0, kAnyL2, "Nx686", "HA (0,50mkm)"},

    {kUmc, 4, 1, 1, kAnyL2, "U5D", "U5D and U5S"},
    {kUmc, 4, 2, 2, kAnyL2, "U5S", "U5D and U5S"},
    {kUmc, 4, 3, 3, kAnyL2, "U486DX2", "U5D and U5S"},
    {kUmc, 4, 5, 5, kAnyL2, "U486SX2", "U5D and U5S"},

    {kRise, 5, 0, 0, kAnyL2, "mP6", "mP6 (0.25-0.18 mkm)"},
    {kRise, 5, 2, 2, kAnyL2, "mP6", "mP6 (0.25-0.18 mkm)"},
};

// Intel family 6 model 5 shows the order at work: 1024 KB matches the Xeon row, 512 KB is not
// above 512 and falls to "Pentium II", and 0 KB falls through to "Celeron". Null means that no row
// fits.
const ModelRow* FindRow(const CpuSignature& cpu) {
  for (const ModelRow& row : kModels) {
    if (row.vendor == cpu.vendor && row.family == cpu.family && cpu.model >= row.model_from &&
        cpu.model <= row.model_to && cpu.l2_kb > row.l2_above) {
      return &row;
    }
  }
  return nullptr;
}

// Intel's brand index names the processor better than the model number from the
// Coppermine on; an index without a name keeps the row's name.
std::string BrandName(const CpuSignature& cpu, const std::string& row_name) {
  // Brand indexes 11 and 14 mean different processors in family 15 than in family 6, so the family
  // has to be known here.
  const bool netburst = cpu.family == 15;
  switch (cpu.brand) {
    case 1:
    case 10:
      return "Celeron";
    case 2:
    case 4:
      return "Pentium III";
    case 3:
      return cpu.family == 6 && cpu.model == 11 ? "Celeron" : "Pentium III Xeon";
    case 6:
      return std::string("Mobile ") + "Pentium III";
    case 7:
    case 15:
      return std::string("Mobile ") + "Celeron";
    case 8:
    case 9:
      return "Pentium 4";
    case 11:
      return netburst ? std::string("Pentium") + " Xeon" : std::string("Pentium") + " Xeon" + " MP";
    case 12:
      return std::string("Pentium") + " Xeon" + " MP";
    case 14:
      return netburst ? std::string("Mobile ") + "Pentium 4" : std::string("Pentium") + " Xeon";
    default:
      return row_name;
  }
}

// The fallback text for a processor without a table row, such as "AMD CPU Family:15 Model:1
// Stepping:0 Brand:0". The cache size is added for Intel alone, since it is read for no other
// vendor.
std::string Description(const CpuSignature& cpu, const std::string& vendor_name) {
  std::string text = cpu.vendor != 0 ? vendor_name + " CPU" : "CPU VendorID:" + std::to_string(cpu.vendor);
  text += " Family:" + std::to_string(cpu.family) + " Model:" + std::to_string(cpu.model) +
          " Stepping:" + std::to_string(cpu.stepping) + " Brand:" + std::to_string(cpu.brand);
  if (cpu.vendor == kIntel) text += " L2Cache :" + std::to_string(cpu.l2_kb);
  return text;
}

// 0 and -1 differ: 0 is a descriptor stating that there is no L2 cache, while -1 marks a byte that
// says nothing about L2 here and must be passed over.
int DescriptorKb(std::uint8_t descriptor) {
  switch (descriptor) {
    case 0x40:
      return 0;
    case 0x41:
      return 128;
    case 0x42:
    case 0x82:
      return 256;
    case 0x43:
    case 0x83:
      return 512;
    case 0x44:
    case 0x84:
      return 1024;
    case 0x45:
    case 0x85:
      return 2048;
    default:
      return -1;
  }
}

// The vendor text lies in EBX, EDX, ECX in that order, lowest byte first: "Genu", "ineI", "ntel"
// join to "GenuineIntel". Taking the registers in alphabetical order would garble it.
std::string VendorString(const platform::CpuidRegisters& leaf0) {
  std::string text;
  for (std::uint32_t reg : {leaf0.ebx, leaf0.edx, leaf0.ecx}) {
    for (int shift = 0; shift < 32; shift += 8) text += static_cast<char>((reg >> shift) & 0xFF);
  }
  // A register of zeros would put NUL characters into the configuration file.
  return text.substr(0, text.find('\0'));
}

std::string TrimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

constexpr int kSamples = 5;
constexpr int kHalfSecond = 500;

// Each of the five samples sleeps twice for half a second, so a call takes at least about five
// seconds with a real sleep.
int MeasureClock(platform::Processor& processor, const std::function<void(int)>& sleep) {
  // Without the higher priority the measurement is only less steady, so it goes on.
  processor.RaisePriority();
  std::array<double, kSamples> samples{};
  for (double& sample : samples) {
    // This first pause lies outside the measured span and only separates the samples.
    sleep(kHalfSecond);
    const std::uint64_t start_us = processor.SteadyMicroseconds();
    const std::uint64_t start = processor.ReadTimeStampCounter();
    sleep(kHalfSecond);
    const std::uint64_t end = processor.ReadTimeStampCounter();
    const std::uint64_t end_us = processor.SteadyMicroseconds();
    // The ticks over the time that really passed: a sleep on a busy machine returns
    // late, and counting its overshoot as half a second would make a steady processor
    // read faster (2600 MHz as 2620) and report a change of its clock.
    const std::uint64_t elapsed_us = end_us > start_us ? end_us - start_us : kHalfSecond * 1000u;
    // Ticks per microsecond equal MHz, and the factor 10 makes them tenths: 1,300,000,000 ticks in
    // 500,000 microseconds give 26000, that is 2600.0 MHz. The divisor cannot be zero, because a
    // clock that did not advance counts as half a second.
    sample = static_cast<double>(end - start) * 10.0 / static_cast<double>(elapsed_us);
  }
  processor.RestorePriority();
  return AverageClock(samples);
}

}  // namespace

// Trailing spaces are cut before comparing because the table holds its texts without them, as in
// "UMC UMC UMC", which is one character short of the twelve CPUID delivers. 0 stands for an
// unknown vendor.
int VendorIndex(std::string_view vendor_string) {
  const std::string trimmed = TrimRight(vendor_string);
  for (size_t i = 0; i < std::size(kVendors); ++i) {
    if (trimmed == kVendors[i].cpuid) return static_cast<int>(i) + 1;
  }
  return 0;
}

// An index outside the table, including the 0 of an unknown vendor, gives an empty name, so
// GetCPUInfo shows the raw vendor string in that case.
std::string VendorName(int index) {
  if (index < 1 || index > static_cast<int>(std::size(kVendors))) return "";
  return kVendors[index - 1].name;
}

// Each piece that is filled starts with a space, so the pieces can be joined without separators.
// When neither a row nor the family 15 fallback fits, the whole description goes into the model
// piece and the core stays empty.
ModelPieces DescribeModel(const CpuSignature& cpu, const std::string& vendor_name) {
  ModelPieces pieces;
  const ModelRow* row = FindRow(cpu);
  std::string name;
  std::string core;
  if (row) {
    name = row->name;
    core = row->core;
  } else if (cpu.vendor == kIntel && cpu.family == 15) {
    // Family 15 models above 3 have no row; model 4, for example, becomes "Pentium 4" with the
    // core "Model 4".
    name = "Pentium 4";
    core = "Model " + std::to_string(cpu.model);
  } else {
    pieces.model = " " + Description(cpu, vendor_name);
    return pieces;
  }
  if (cpu.vendor == kIntel) {
    // BrandName may replace the whole name, so it has to run before the processor type adds its
    // own word; the other way round that word would be lost.
    if ((cpu.family == 6 && cpu.model >= 8) || cpu.family == 15) name = BrandName(cpu, name);
    if (cpu.type == 1) name += "OverDrive ";
    if (cpu.type == 2) name = "Dual " + name;
  }
  pieces.model = " " + name;
  // Some rows have no core name; skipping them keeps a lone space out of the result.
  if (!core.empty()) pieces.core = " " + core;
  return pieces;
}

// Leaf 2 reports the caches as one-byte descriptors spread over four registers. The loop starts
// with one call, and the first answer sets how many calls are made in all; a count of 0 or 1 ends
// it after the first.
int L2CacheKb(platform::Processor& processor) {
  int kb = 0;
  int calls = 1;
  for (int call = 0; call < calls; ++call) {
    const platform::CpuidRegisters r = processor.Cpuid(2);
    if (call == 0) calls = static_cast<int>(r.eax & 0xFF);
    int byte_index = 0;
    for (std::uint32_t reg : {r.eax, r.ebx, r.ecx, r.edx}) {
      for (int shift = 0; shift < 32; shift += 8, ++byte_index) {
        // The lowest byte of EAX is the call count, not a descriptor.
        if (byte_index == 0) continue;
        const int size = DescriptorKb(static_cast<std::uint8_t>((reg >> shift) & 0xFF));
        // Unrecognised bytes leave the size alone, and a later recognised one replaces an earlier
        // one. Without any, the result is 0, the same as for no L2 cache.
        if (size >= 0) kb = size;
      }
    }
  }
  return kb;
}

// Rounds the last two digits to the nearest usual clock step. 2599 splits into 2500 and 99, which
// is nearer to 100 than to 90, so it becomes 2600; 2667 becomes 2666. A tie goes up: 2610 becomes
// 2620.
int SnapClock(int mhz) {
  static constexpr int kNominal[] = {0, 20, 33, 50, 60, 66, 80, 90, 100};
  const int hundreds = mhz / 100 * 100;
  const int rest = mhz - hundreds;
  for (size_t i = 0; i + 1 < std::size(kNominal); ++i) {
    const int lower = kNominal[i];
    const int upper = kNominal[i + 1];
    if (rest >= lower && rest < upper) return hundreds + (rest - lower < upper - rest ? lower : upper);
  }
  // Reached only for a negative input, since the steps cover every remainder from 0 to 99.
  return mhz;
}

// Drops one smallest and one largest sample so that a single disturbed measurement does not shift
// the mean. From 25000, 25990, 26000, 26010 and 26200 the middle three average 26000, which gives
// 2600 MHz.
int AverageClock(const std::array<double, 5>& tenths_of_mhz) {
  size_t smallest = 0;
  size_t largest = 0;
  for (size_t i = 1; i < tenths_of_mhz.size(); ++i) {
    if (tenths_of_mhz[i] < tenths_of_mhz[smallest]) smallest = i;
    if (tenths_of_mhz[i] > tenths_of_mhz[largest]) largest = i;
  }
  double tenths = tenths_of_mhz[smallest];
  // The two positions coincide only when all samples are equal, and then any one of them is the
  // average. Otherwise exactly three remain, which the fixed divisor relies on; another sample
  // count would need another divisor.
  if (smallest != largest) {
    double sum = 0;
    for (size_t i = 0; i < tenths_of_mhz.size(); ++i) {
      if (i != smallest && i != largest) sum += tenths_of_mhz[i];
    }
    tenths = sum / 3;
  }
  return static_cast<int>(std::lround(tenths / 10));
}

CpuPieces GetCPUInfo(platform::Processor& processor, const std::function<void(int milliseconds)>& sleep) {
  CpuPieces result;
  result.pieces[0] = kNoCpuidText;
  CpuSignature cpu;
  const bool has_cpuid = processor.HasCpuid();
  if (has_cpuid) {
    const std::string vendor_string = VendorString(processor.Cpuid(0));
    cpu.vendor = VendorIndex(vendor_string);
    // An unknown vendor keeps its raw CPUID text here, and this piece is also the vendor name
    // passed to DescribeModel later.
    result.pieces[0] = cpu.vendor != 0 ? VendorName(cpu.vendor) : vendor_string;
    const platform::CpuidRegisters leaf1 = processor.Cpuid(1);
    // Leaf 1 packs the signature into EAX: 0x0683 gives stepping 3, model 8, family 6 and type 0.
    // Each mask keeps the neighbouring fields out.
    cpu.stepping = static_cast<int>(leaf1.eax & 0xF);
    cpu.model = static_cast<int>((leaf1.eax >> 4) & 0xF);
    cpu.family = static_cast<int>((leaf1.eax >> 8) & 0xF);
    cpu.type = static_cast<int>((leaf1.eax >> 12) & 0x3);
    cpu.brand = static_cast<int>(leaf1.ebx & 0xF);
    // Bit 23 of EDX is the processor's MMX flag.
    if (leaf1.edx & (1u << 23)) result.pieces[3] = " MMX";
  }
  result.mhz = SnapClock(MeasureClock(processor, sleep));
  result.pieces[2] = " " + std::to_string(result.mhz) + " MHz";
  if (has_cpuid) {
    // This must come before DescribeModel, whose row search compares l2_kb. The rows of the other
    // vendors accept any size, so they need no reading.
    if (cpu.vendor == kIntel) cpu.l2_kb = L2CacheKb(processor);
    const ModelPieces model = DescribeModel(cpu, result.pieces[0]);
    result.pieces[1] = model.model;
    result.pieces[4] = model.core;
  }
  return result;
}

}  // namespace agent::probes
