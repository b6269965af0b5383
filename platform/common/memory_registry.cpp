#include "platform/common/memory_registry.h"
