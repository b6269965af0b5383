#include "agent/network/ftp_delivery.h"
