// Drawing routines of the artwork tool. Everything is drawn here from shapes,
// gradients and text; nothing is read from disk.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include "card_table.h"

namespace hub::artwork {

// The window's own fonts when present, else the fallback family shipped here.
QFont art_font(int pixel_size, bool bold);
QColor rgb(uint32_t hex, int alpha = 255);

// Accent colours of the two schemes.
struct Scheme {
    QColor accent;   // main accent
    QColor accent2;  // bright accent
    QColor deep;     // dark accent for gradients
    QColor second;   // second light used in the background
};
Scheme normal_scheme();
Scheme color_blind_scheme();

// A headset with two lenses inside `box` (keeps its own aspect ratio).
void draw_headset(QPainter& p, const QRectF& box, const QColor& body_top, const QColor& body_bottom,
                  const QColor& lens_glow);

QImage draw_card(const CardSpec& spec, int width, int height);
QImage draw_header(const Scheme& scheme, int width, int height);
QImage draw_app_icon(int size);

// White glyphs on transparent ground whose colour channels follow coverage, so
// that brightness-to-alpha tinting keeps the smooth edges.
enum class Glyph { Refresh, Download, Detect, Install, Shortcut, Donate };
QImage draw_glyph(Glyph glyph, int size);

}  // namespace hub::artwork
