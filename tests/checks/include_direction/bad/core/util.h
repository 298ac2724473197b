#pragma once
#include <vector>
#  include  <ui/panel.h>
