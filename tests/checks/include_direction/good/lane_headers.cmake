set(LANE_CORE_HEADERS
  "core/util.h"
)
