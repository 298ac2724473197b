#include /* the kit */ "core/listed.h"
#include/**/"core/new_helper.h"
