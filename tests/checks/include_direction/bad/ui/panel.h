#pragma once
#include "lanes/re/re_probes.h"
