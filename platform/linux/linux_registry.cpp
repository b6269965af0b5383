#include "platform/linux/linux_registry.h"
