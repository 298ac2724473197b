#pragma once
#include "core/writers/copies.h"
