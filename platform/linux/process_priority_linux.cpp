#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/api/process_priority.h"

namespace platform {

namespace {

// Priorities belong to threads on Linux, so "the whole process" means every thread
// it has at the moment.
std::vector<pid_t> ProcessThreads() {
  std::vector<pid_t> threads;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      const int id = std::atoi(entry->d_name);
      if (id > 0) threads.push_back(static_cast<pid_t>(id));
    }
    ::closedir(dir);
  }
  if (threads.empty()) threads.push_back(0);
  return threads;
}

}  // namespace

LowestPriority::LowestPriority() {
  errno = 0;
  saved_nice_ = ::getpriority(PRIO_PROCESS, 0);
  if (errno != 0) saved_nice_ = 0;
  saved_policy_ = ::sched_getscheduler(0);
  sched_param param{};
  ::sched_getparam(0, &param);
  saved_sched_priority_ = param.sched_priority;
  sched_param idle{};
  for (pid_t thread : ProcessThreads()) {
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), 19) == 0) lowered_ = true;
    if (::sched_setscheduler(thread, SCHED_IDLE, &idle) == 0) lowered_ = true;
  }
}

// An unprivileged process may be refused the way back (RLIMIT_NICE); it then stays in
// the background until it ends, which costs speed and nothing else.
LowestPriority::~LowestPriority() {
  if (!lowered_) return;
  sched_param param{};
  param.sched_priority = saved_sched_priority_;
  for (pid_t thread : ProcessThreads()) {
    ::sched_setscheduler(thread, saved_policy_ < 0 ? SCHED_OTHER : saved_policy_, &param);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), saved_nice_);
  }
}

}  // namespace platform
