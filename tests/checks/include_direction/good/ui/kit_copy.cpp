// A ui source may use a writer; only its headers may not.
#include "core/writers/copies.h"
