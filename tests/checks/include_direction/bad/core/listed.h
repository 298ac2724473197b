#pragma once
#include "core/util.h"
#include "core/new_helper.h"
