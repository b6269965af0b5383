/*
 * Implements processor queries and timing with the x86 CPUID and time stamp instructions and Linux
 * scheduling calls. Raising the priority remembers what was changed so that restoring undoes just
 * that; the two calls belong in pairs, since a second raise overwrites the saved nice value.
 */
#include <cpuid.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <x86intrin.h>

#include "platform/linux/linux_hardware.h"

namespace platform {
namespace {

class LinuxProcessor final : public Processor {
 public:
  // Every x86-64 processor is of the 586 class and newer.
  int ProcessorType() override { return 586; }
  // Bits 8 to 11 hold the base family: 0x000906EA shifted by 8 is 0x906, and the mask leaves 6.
  int ProcessorLevel() override { return static_cast<int>((Cpuid(1).eax >> 8) & 0xF); }
  int ProcessorCount() override {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
  }
  bool HasCpuid() override { return true; }
  CpuidRegisters Cpuid(std::uint32_t leaf) override {
    CpuidRegisters r;
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
  }
  std::uint64_t ReadTimeStampCounter() override { return __rdtsc(); }
  std::uint64_t SteadyMicroseconds() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before scaling: 5 s and 250,000 ns give 5,000,250.
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
  }
  bool RaisePriority() override {
    old_nice_ = ::getpriority(PRIO_PROCESS, 0);
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    raised_fifo_ = ::sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    // Real-time scheduling usually needs privileges; when it is refused, the strongest nice value
    // is tried instead, so at most one flag is set.
    raised_nice_ = !raised_fifo_ && ::setpriority(PRIO_PROCESS, 0, -20) == 0;
    return raised_fifo_ || raised_nice_;
  }
  void RestorePriority() override {
    if (raised_fifo_) {
      // SCHED_OTHER requires priority 0, which the zeroed structure supplies.
      sched_param param{};
      ::sched_setscheduler(0, SCHED_OTHER, &param);
    }
    if (raised_nice_) ::setpriority(PRIO_PROCESS, 0, old_nice_);
    raised_fifo_ = raised_nice_ = false;
  }

 private:
  int old_nice_ = 0;
  bool raised_fifo_ = false;
  bool raised_nice_ = false;
};

}  // namespace

std::unique_ptr<Processor> CreateLinuxProcessor() { return std::make_unique<LinuxProcessor>(); }

}  // namespace platform
