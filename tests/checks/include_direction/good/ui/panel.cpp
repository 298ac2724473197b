#include "ui/panel.h"

#include <QWidget>
#include <string>

#include <core/util.h>
