#include <core/util.h>
#include "core/writers/../util.h"
#include <vector>
