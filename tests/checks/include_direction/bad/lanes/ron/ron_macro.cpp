#define HELPER "core/new_helper.h"
#include HELPER
