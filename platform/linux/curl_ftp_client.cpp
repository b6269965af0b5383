#include "platform/api/ftp_client.h"
