#pragma once

// Processor identification of a run: vendor, model and core names from CPUID, the
// clock measured against the time-stamp counter, the MMX flag. The five pieces are
// joined without separator into [Computer] CPU by the run driver.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/api/hardware.h"

namespace agent::probes {

inline constexpr char kNoCpuidText[] = "CPU not found - software emulation :)";

// 0 vendor name, 1 " " model name, 2 " " clock " MHz", 3 " MMX" or empty,
// 4 " " core name or empty.
struct CpuPieces {
  std::array<std::string, 5> pieces;
  int mhz = 0;
};

// What CPUID leaves 1 and 2 tell, as the model table reads it.
struct CpuSignature {
  int vendor = 0;  // 1 to 7 by the vendor table, 0 when not in it
  int family = 0;
  int model = 0;
  int stepping = 0;
  int type = 0;   // 0 plain, 1 OverDrive, 2 dual
  int brand = 0;  // low 4 bits of the brand byte
  int l2_kb = 0;
};

inline constexpr int kIntel = 1;
inline constexpr int kAmd = 2;
inline constexpr int kCyrix = 3;
inline constexpr int kIdt = 4;
inline constexpr int kNexGen = 5;
inline constexpr int kUmc = 6;
inline constexpr int kRise = 7;

// Index of a 12-character CPUID vendor string in the vendor table, 0 when absent.
int VendorIndex(std::string_view vendor_string);
// Name of a vendor of the table; empty for 0.
std::string VendorName(int index);

struct ModelPieces {
  std::string model;  // piece 1
  std::string core;   // piece 4
};

// Pieces 1 and 4 from the model table; a processor without a row gets its numbers
// described instead. `vendor_name` is piece 0.
ModelPieces DescribeModel(const CpuSignature& cpu, const std::string& vendor_name);

// L2 size in KB from the descriptors of CPUID leaf 2; 0 when none is known.
int L2CacheKb(platform::Processor& processor);

// Brings a clock to the nearest nominal value within its hundred.
int SnapClock(int mhz);

// Clock in whole MHz, before snapping, from five measurements in tenths of MHz.
int AverageClock(const std::array<double, 5>& tenths_of_mhz);

// Identifies the processor; `sleep` waits the given milliseconds (the clock
// measurement sleeps ten times 500 ms).
CpuPieces GetCPUInfo(platform::Processor& processor, const std::function<void(int milliseconds)>& sleep);

}  // namespace agent::probes
