#include "agent/network/ftp_target.h"
