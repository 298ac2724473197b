#include "ui/panel.h"

#include <string>

#include <core/util.h>
#include <lanes/re/re_probes.h>
