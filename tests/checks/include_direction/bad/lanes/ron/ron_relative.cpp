#  include "../../core/writers/copies.h"
