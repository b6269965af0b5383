#include "platform/common/reg_file.h"
