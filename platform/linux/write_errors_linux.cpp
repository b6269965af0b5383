/*
 * Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
 * process.
 */
#include <signal.h>

#include "platform/api/write_errors.h"

namespace platform {

void ReportFileSizeLimitAsWriteError() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
