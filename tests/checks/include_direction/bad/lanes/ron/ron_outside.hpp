#include "../../../bad/core/writers/copies.h"
