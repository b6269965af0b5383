/*
 * Collects the computer's adapter addresses and looks up the network address of its registered
 * name. The guarded lookup runs on the calling thread while a second thread watches the time
 * limit.
 */
#include "agent/network/identity.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace agent::network {

std::string GetMacList(const std::vector<platform::AdapterAddress>& offered, std::vector<std::string>& list) {
  for (const platform::AdapterAddress& adapter : offered) {
    const auto& b = adapter.bytes;
    const int middle = b[1] + b[2] + b[3] + b[4];
    if (b[0] != 0 || (adapter.type != 0xFE && adapter.type != 0xFF) || middle == 0) continue;
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    if (std::find(list.begin(), list.end(), text) == list.end()) list.emplace_back(text);
  }
  // The list is not emptied first, so an entry the caller left in it stays in front and is
  // returned as the primary address.
  return list.empty() ? kNoAddress : list.front();
}

std::optional<std::string> ReadRegComputerName(platform::Registry& registry) {
  const auto value = registry.ReadValue(platform::RegRoot::kLocalMachine,
                                        "\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                                        "ComputerName");
  if (!value || value->data.empty()) return std::nullopt;
  return value->data.substr(0, 256);
}

std::string GetHostIP(platform::Registry& registry, platform::Network& network) {
  const auto name = ReadRegComputerName(registry);
  if (!name) return {};
  const auto address = network.ResolveHost(*name);
  if (!address) return {};
  return *address + " Host: " + *name;
}

std::string GuardedHostLookup(platform::Machine& machine, int limit_seconds) {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    // The predicate covers both an early wake-up and a lookup that finished before this wait
    // began.
    if (!done_signal.wait_for(lock, std::chrono::seconds(limit_seconds), [&] { return done; })) {
      std::fputs("mevrix: the host address lookup did not return, the run ends\n", stderr);
      // _Exit ends the process without running destructors or exit handlers, so the stuck lookup
      // cannot hold it up.
      std::_Exit(3);
    }
  });
  std::string result = GetHostIP(machine.registry(), machine.network());
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  done_signal.notify_one();
  // The guard refers to this function's locals, so it must end before they go out of scope.
  guard.join();
  return result;
}

}  // namespace agent::network
