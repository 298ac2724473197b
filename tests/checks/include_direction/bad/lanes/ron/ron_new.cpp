#include "core/new_helper.h"
