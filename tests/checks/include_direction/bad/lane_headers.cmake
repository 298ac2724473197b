set(LANE_CORE_HEADERS
  "core/util.h"
  "core/listed.h"
  "core/gone.h"
)
