// The application icon, the header bands and the button glyphs.
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include "artwork.h"

namespace hub::artwork {

// Sizes are in pixels, not points, so text keeps its proportion to the image whatever the screen's
// resolution setting. setPixelSize needs a size above 0; draw_header passes int(h * 0.11), which
// reaches 1 only from a height of 10.
QFont art_font(int pixel_size, bool bold) {
    QFont f;
    f.setFamilies({"Segoe UI", "DejaVu Sans"});
    f.setPixelSize(pixel_size);
    f.setBold(bold);
    return f;
}

// Takes 0xRRGGBB and ignores the top byte, since opacity comes only from alpha (0 to 255).
// 0xd61f26 gives red 214, green 31, blue 38.
QColor rgb(uint32_t hex, int alpha) {
    return QColor(int((hex >> 16) & 0xff), int((hex >> 8) & 0xff), int(hex & 0xff), alpha);
}

// Both schemes fill the struct by position: accent, accent2, deep, second. Reordering the fields
// of Scheme would swap colours here without a compile error.
Scheme normal_scheme() { return {rgb(0xd61f26), rgb(0xff3b30), rgb(0x5a0a0e), rgb(0x3a0b0b)}; }
Scheme color_blind_scheme() { return {rgb(0x2d7ff9), rgb(0x5aa2ff), rgb(0x0d2a5a), rgb(0x5a4410)}; }

// Every measure below is a fraction of the fitted body, so the figure scales as one piece from
// icon to poster. The painter's state is saved and restored, so callers keep their own pen, brush
// and hints. The strap sticks out of the body: 6% of its width on each side plus a round cap of
// 4%, so a box limited by its width needs that much free room beside it.
void draw_headset(QPainter& p, const QRectF& box, const QColor& body_top, const QColor& body_bottom,
                  const QColor& lens_glow) {
    // Body is 2:1; fit it centred in the box.
    qreal w = box.width();
    qreal h = w / 2.0;
    // Width decides first and height corrects it. draw_header's box of 1.25 by 0.56 would give a
    // body 0.625 high, so it becomes 1.12 by 0.56; the icon's 0.76 by 0.44 stays limited by width
    // at 0.76 by 0.38.
    if (h > box.height()) {
        h = box.height();
        w = h * 2.0;
    }
    const QRectF body(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Strap behind the body.
    QPen strap(body_bottom.darker(160), h * 0.16, Qt::SolidLine, Qt::RoundCap);
    p.setPen(strap);
    p.drawLine(QPointF(body.left() - w * 0.06, body.top() + h * 0.42),
               QPointF(body.right() + w * 0.06, body.top() + h * 0.42));

    QPainterPath shell;
    const qreal r = h * 0.34;
    shell.addRoundedRect(body, r, r);
    // The notch for the nose.
    QPainterPath nose;
    const qreal nw = w * 0.16;
    // The notch starts one unit below the body so that the subtraction cuts cleanly through the
    // bottom edge. A quadratic curve rises only half way to its control point, so the notch is
    // about a quarter of the body's height.
    nose.moveTo(body.center().x() - nw, body.bottom() + 1);
    nose.quadTo(body.center().x(), body.bottom() - h * 0.5, body.center().x() + nw, body.bottom() + 1);
    nose.closeSubpath();
    shell = shell.subtracted(nose);

    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, body_top);
    fill.setColorAt(1, body_bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shell);

    // A soft highlight along the upper edge.
    QLinearGradient shine(body.topLeft(), QPointF(body.left(), body.top() + h * 0.5));
    shine.setColorAt(0, QColor(255, 255, 255, 90));
    // Past its end the gradient keeps this last, fully transparent colour, so the whole shell can
    // be filled again and only its upper half gets lighter.
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawPath(shell);

    // Lenses.
    const qreal lr = h * 0.24;
    // The factor -1 or 1 mirrors one lens across the centre line. A radius of 0.24 h is 0.12 w, so
    // each lens spans 0.12 w to 0.36 w from the centre and stays inside the body.
    for (int side : {-1, 1}) {
        const QPointF c(body.center().x() + side * w * 0.24, body.top() + h * 0.46);
        QRadialGradient lens(c, lr);
        lens.setColorAt(0, lens_glow);
        lens.setColorAt(0.55, lens_glow.darker(220));
        lens.setColorAt(1, QColor(8, 8, 8));
        p.setBrush(lens);
        p.setPen(QPen(QColor(0, 0, 0, 160), qMax<qreal>(1, h * 0.03)));
        p.drawEllipse(c, lr, lr);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QPointF(c.x() - lr * 0.35, c.y() - lr * 0.35), lr * 0.16, lr * 0.16);
    }
    p.restore();
}

QImage draw_app_icon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the rounded tile are never
    // painted, so they must be cleared here.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF tile(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
    QLinearGradient ground(tile.topLeft(), tile.bottomRight());
    ground.setColorAt(0, rgb(0x262626));
    ground.setColorAt(1, rgb(0x050505));
    p.setBrush(ground);
    // The pen is centred on the outline, so half of it falls outside the tile. At size 256 the
    // tile is inset by 7.68 and the half pen takes 3.84 of that.
    p.setPen(QPen(rgb(0xd61f26), qMax<qreal>(1, s * 0.03)));
    p.drawRoundedRect(tile, s * 0.2, s * 0.2);

    QRadialGradient glow(QPointF(s * 0.5, s * 0.55), s * 0.45);
    glow.setColorAt(0, QColor(214, 31, 38, 120));
    glow.setColorAt(1, QColor(214, 31, 38, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    // Filling the same rounded shape again, not the whole image, keeps the glow out of the
    // transparent corners.
    p.drawRoundedRect(tile, s * 0.2, s * 0.2);

    draw_headset(p, QRectF(s * 0.12, s * 0.28, s * 0.76, s * 0.44), rgb(0xff3b30), rgb(0x8a0c12),
                 rgb(0xffe0d0));
    p.end();
    return img;
}

// Emblem and text are sized and placed by the height alone; the width only places the streaks and
// the right-hand light and stretches the ground and the bottom rule. The text is not fitted to the
// width, so the caller has to choose a band long enough for a title that starts at 1.85 times the
// height.
QImage draw_header(const Scheme& sc, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal w = width;
    const qreal h = height;

    QLinearGradient ground(0, 0, w, 0);
    ground.setColorAt(0, rgb(0x000000));
    ground.setColorAt(0.5, rgb(0x0b0b0b));
    ground.setColorAt(1, rgb(0x000000));
    p.fillRect(img.rect(), ground);

    // Light behind the emblem and a second, fainter one on the right.
    QRadialGradient left(QPointF(h * 0.9, h * 0.5), h * 1.1);
    // The light is centred at 0.9 h, almost exactly behind the headset, whose box has its centre
    // at 0.905 h. Move the two together.
    left.setColorAt(0, QColor(sc.accent.red(), sc.accent.green(), sc.accent.blue(), 110));
    left.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(img.rect(), left);
    QRadialGradient right(QPointF(w * 0.86, h * 0.3), h * 1.6);
    right.setColorAt(0, QColor(sc.second.red(), sc.second.green(), sc.second.blue(), 140));
    right.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(img.rect(), right);

    // Diagonal streaks over the right part.
    for (int i = 0; i < 14; ++i) {
        const qreal x = w * 0.58 + i * h * 0.34;
        QColor c = (i % 3 == 0) ? sc.accent2 : sc.accent;
        // Two cycles overlap: each third streak is brighter and each fourth is wider, so streaks 0
        // and 12 are both. Streaks that start beyond the right edge are simply clipped.
        c.setAlpha(i % 3 == 0 ? 70 : 36);
        p.setPen(QPen(c, h * (i % 4 == 0 ? 0.05 : 0.02), Qt::SolidLine, Qt::FlatCap));
        // The ends lie a tenth of the height outside the image, which hides the slanted flat caps.
        p.drawLine(QPointF(x, h * 1.1), QPointF(x + h * 0.7, -h * 0.1));
    }

    draw_headset(p, QRectF(h * 0.28, h * 0.22, h * 1.25, h * 0.56), sc.accent2, sc.deep, rgb(0xfff2e8));

    // Title and strapline.
    const qreal text_left = h * 1.85;
    QFont title = art_font(int(h * 0.36), true);
    // The spacing has to be set before the metrics are taken, because title_w below sets the
    // length of the accent bar.
    title.setLetterSpacing(QFont::AbsoluteSpacing, h * 0.012);
    p.setFont(title);
    const QFontMetricsF tm(title);
    const qreal base = h * 0.56;
    p.setPen(QColor(0, 0, 0, 200));
    // The dark copy goes first so that the light text covers it and only the offset edge shows as
    // a shadow. The point given to drawText is the baseline, not the top of the letters.
    p.drawText(QPointF(text_left + h * 0.012, base + h * 0.016), "ORVANDEL'S VR HUB");
    p.setPen(rgb(0xf5f5f5));
    p.drawText(QPointF(text_left, base), "ORVANDEL'S VR HUB");
    const qreal title_w = tm.horizontalAdvance("ORVANDEL'S VR HUB");

    QFont sub = art_font(int(h * 0.11), true);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, h * 0.03);
    p.setFont(sub);
    p.setPen(rgb(0xd0d0d0));
    p.drawText(QPointF(text_left + h * 0.01, base + h * 0.22), "VR MODS FOR YOUR PC GAMES");

    QLinearGradient bar(text_left, 0, text_left + title_w, 0);
    bar.setColorAt(0, sc.accent2);
    bar.setColorAt(1, QColor(sc.accent.red(), sc.accent.green(), sc.accent.blue(), 0));
    p.fillRect(QRectF(text_left, base + h * 0.05, title_w, h * 0.025), bar);

    // Thin accent rule along the bottom edge.
    QLinearGradient rule(0, 0, w, 0);
    rule.setColorAt(0, QColor(0, 0, 0, 0));
    rule.setColorAt(0.5, sc.accent);
    rule.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, h - h * 0.02, w, h * 0.02), rule);
    p.end();
    return img;
}

namespace {

// The painter draws white on a premultiplied image; reading those bytes as
// straight ARGB gives colour channels equal to coverage.
QImage coverage_as_brightness(const QImage& premultiplied) {
    // Only alpha is read, so the colour a glyph was painted in does not matter. A pixel half
    // covered comes out as 128 in all four channels; plain white would be 255, 255, 255 with alpha
    // 128, and a tint that reads brightness would then see full strength at the edge. Both formats
    // use 32 bits a pixel, which the QRgb casts rely on.
    QImage out(premultiplied.size(), QImage::Format_ARGB32);
    for (int y = 0; y < premultiplied.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            const int a = qAlpha(src[x]);
            dst[x] = qRgba(a, a, a, a);
        }
    }
    return out;
}

// Angles follow the image's downward y axis: 0 points right, 90 down, -120 up and to the left. The
// base is twice half_width wide. The head uses the painter's current pen and brush, so callers
// first set no pen and a white brush, or the outline would enlarge it.
void arrow_head(QPainter& p, QPointF tip, qreal angle_deg, qreal len, qreal half_width) {
    const qreal a = qDegreesToRadians(angle_deg);
    const QPointF dir(std::cos(a), std::sin(a));
    const QPointF normal(-dir.y(), dir.x());
    const QPointF back = tip - dir * len;
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(back + normal * half_width);
    head.lineTo(back - normal * half_width);
    head.closeSubpath();
    p.drawPath(head);
}

}  // namespace

QImage draw_glyph(Glyph glyph, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale applies to pen widths too: the 26 unit stroke is 6.5 pixels wide at size 64.
    p.scale(size / 256.0, size / 256.0);  // glyphs are laid out on a 256 grid
    const QColor white(255, 255, 255);
    QPen stroke(white, 26, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case Glyph::Refresh: {
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        const QRectF ring(48, 48, 160, 160);
        // Qt counts arc angles in sixteenths of a degree. Starting at 100 and sweeping 290 ends at
        // 390, which is 30, and leaves a gap of 70 degrees for the head.
        p.drawArc(ring, 100 * 16, 290 * 16);
        // The arc turns counter-clockwise and ends at 30 degrees, heading up and
        // to the left; the head sits on that end and points along the turn.
        const QPointF end(128 + 80 * std::cos(M_PI / 6), 128 - 80 * std::sin(M_PI / 6));
        const QPointF dir(-0.5, -0.8660254);
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        // The tip lies 44 units past the arc's end and the head is 72 long, so its base reaches 28
        // units back over the stroke and hides the round cap. The angle of -120 must match dir.
        arrow_head(p, end + dir * 44, -120, 72, 34);
        break;
    }
    case Glyph::Download: {
        p.setPen(stroke);
        p.drawLine(QPointF(128, 30), QPointF(128, 140));
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        // The head spans y 112 to 182, so the shaft's end at 140 and its round cap disappear
        // inside it.
        arrow_head(p, QPointF(128, 182), 90, 70, 56);
        p.setPen(stroke);
        // The brush must be cleared again, since drawPath would otherwise close and fill the open
        // tray.
        p.setBrush(Qt::NoBrush);
        QPainterPath tray;
        tray.moveTo(34, 168);
        tray.lineTo(34, 222);
        tray.lineTo(222, 222);
        tray.lineTo(222, 168);
        p.drawPath(tray);
        break;
    }
    case Glyph::Detect: {
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(106, 106), 66, 66);
        p.setPen(QPen(white, 36, Qt::SolidLine, Qt::RoundCap));
        // The handle starts about 71 units from the lens centre, within the ring's stroke (53 to
        // 79), so the two join without a gap.
        p.drawLine(QPointF(156, 156), QPointF(218, 218));
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawEllipse(QPointF(84, 84), 14, 14);
        break;
    }
    case Glyph::Install: {
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(34, 34, 188, 188), 34, 34);
        p.setPen(QPen(white, 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(78, 132);
        tick.lineTo(114, 170);
        tick.lineTo(182, 90);
        p.drawPath(tick);
        break;
    }
    case Glyph::Shortcut: {
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        QPainterPath frame;
        // The frame is left open at its upper right, from (118, 40) round to (216, 138), to make
        // room for the arrow.
        frame.moveTo(118, 40);
        frame.lineTo(64, 40);
        frame.quadTo(36, 40, 36, 68);
        frame.lineTo(36, 192);
        frame.quadTo(36, 220, 64, 220);
        frame.lineTo(188, 220);
        frame.quadTo(216, 220, 216, 192);
        frame.lineTo(216, 138);
        p.drawPath(frame);
        p.drawLine(QPointF(104, 152), QPointF(190, 66));
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        QPainterPath corner;
        corner.moveTo(226, 30);
        corner.lineTo(226, 118);
        corner.lineTo(138, 30);
        corner.closeSubpath();
        p.drawPath(corner);
        break;
    }
    case Glyph::Donate: {
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        QPainterPath heart;
        // The right half mirrors the left, each x becoming 256 - x; change control points in pairs
        // to keep the heart even.
        heart.moveTo(128, 222);
        heart.cubicTo(40, 160, 18, 118, 30, 82);
        heart.cubicTo(44, 38, 104, 26, 128, 78);
        heart.cubicTo(152, 26, 212, 38, 226, 82);
        heart.cubicTo(238, 118, 216, 160, 128, 222);
        p.drawPath(heart);
        break;
    }
    }
    // The painter has to finish before the image's pixels are read for the conversion.
    p.end();
    return coverage_as_brightness(img);
}

}  // namespace hub::artwork
