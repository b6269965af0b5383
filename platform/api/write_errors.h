#pragma once

// A write past the process's file-size limit (RLIMIT_FSIZE) kills the process with
// SIGXFSZ by default, leaving whatever it was writing half done. The programs call
// this once at start so that such a write fails with an error (EFBIG) that the
// writer reports and cleans up after, like any other failed write.

namespace platform {

void ReportFileSizeLimitAsWriteError();

}  // namespace platform
