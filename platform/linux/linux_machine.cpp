#include "platform/api/machine.h"
