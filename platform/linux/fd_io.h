#pragma once

// Whole writes on a file descriptor: write(2) and pwrite(2) may write less than asked
// or be interrupted; these loop until everything is written or a real error occurs.

#include <sys/types.h>

#include <string_view>

namespace platform::linux_io {

bool WriteAll(int fd, std::string_view data);
bool PwriteAll(int fd, std::string_view data, off_t offset);

}  // namespace platform::linux_io
