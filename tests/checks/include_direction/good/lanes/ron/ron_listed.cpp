// Still listed as a place that copies by hand.
#include "core/writers/copies.h"
#include "core/util.h"
