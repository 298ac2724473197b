// The hub's three font families, each with a stand-in for systems that lack it.
#pragma once
#include <QFont>

namespace hub {

// "Segoe UI" (body text everywhere), stand-in "DejaVu Sans". Sizes are points.
QFont ui_font(double points, bool bold = false);
// "Consolas" (the activity log), stand-in "DejaVu Sans Mono".
QFont mono_font(double points, bool bold = false);
// "Segoe UI Symbol" (the refresh glyph), stand-in "DejaVu Sans".
QFont symbol_font(double points, bool bold = false);

}  // namespace hub
