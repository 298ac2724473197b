#pragma once
#include <core/util.h>
