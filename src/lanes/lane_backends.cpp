/*
 * Registers the back ends of the three lane families by calling each family's own registration.
 */
#include "lanes/lane_backends.h"

#include "lanes/dedicated/dedicated_backend.h"
#include "lanes/re/re_backend.h"
#include "lanes/uevr/uevr_backend.h"

namespace hub {
void register_lane_backends() {
    register_re_backends();
    register_uevr_backends();
    register_dedicated_backends();
}
}  // namespace hub
