/*
 * Builds fonts from ordered family lists; Qt uses the first family it finds, and the style hint
 * steers its choice when none is installed.
 */
#include "ui/fonts.h"

#include <QStringList>

namespace hub {
namespace {
QFont make_font(const QStringList& families, QFont::StyleHint hint, double points, bool bold) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    // Qt refuses point sizes of zero or less, so those become 1 point.
    font.setPointSizeF(points > 0 ? points : 1.0);
    font.setBold(bold);
    return font;
}
}  // namespace

QFont ui_font(double points, bool bold) {
    return make_font({"Segoe UI", "Liberation Sans", "DejaVu Sans"}, QFont::SansSerif, points, bold);
}

QFont mono_font(double points, bool bold) {
    return make_font({"Consolas", "Liberation Mono", "DejaVu Sans Mono"}, QFont::Monospace, points, bold);
}

QFont symbol_font(double points, bool bold) {
    return make_font({"Segoe UI Symbol", "DejaVu Sans"}, QFont::SansSerif, points, bold);
}

}  // namespace hub
