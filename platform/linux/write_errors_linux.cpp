#include "platform/api/write_errors.h"

#include <signal.h>

namespace platform {

void ReportFileSizeLimitAsWriteError() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
