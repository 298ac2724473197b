// Poster cards: a coloured ground, one abstract figure and the game's title.
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QtMath>
#include <cstring>

#include "artwork.h"

namespace hub::artwork {
namespace {

// Small deterministic generator, so a card looks the same on every build.
struct Rng {
    // The state must never be 0: the shifts in next() would turn 0 into 0 for ever.
    uint32_t s;
    // An FNV-1a hash of the seed text, read up to its terminating zero. draw_motif passes the
    // card's file name, so renaming a file also changes its figure.
    explicit Rng(const char* seed) : s(2166136261u) {
        for (const char* c = seed; *c; ++c) s = (s ^ uint8_t(*c)) * 16777619u;
        if (s == 0) s = 1;
    }
    // A xorshift step. Each call moves the one shared state on, so adding, removing or reordering
    // calls in a motif changes everything drawn after that point.
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // The remainder runs from 0 to 99999, so the result stays below 1. That is why int(range(0,
    // 360)) gives whole degrees from 0 to 359.
    qreal unit() { return (next() % 100000) / 100000.0; }
    qreal range(qreal lo, qreal hi) { return lo + (hi - lo) * unit(); }
};

// The colour is taken by value, so the motif's own accent keeps its alpha.
QColor with_alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

// Radii grow from 0.08 to 0.83 of the width while alpha falls from 200 to 50, so the outer rings
// run off the sides and fade. Sweeps of 200 to 339 degrees leave each ring open.
void motif_rings(QPainter& p, const QRectF& r, const QColor& ac, Rng& rng) {
    const QPointF c(r.center().x(), r.top() + r.height() * 0.58);
    for (int i = 0; i < 11; ++i) {
        const qreal rad = r.width() * (0.08 + i * 0.075);
        p.setPen(QPen(with_alpha(ac, 200 - i * 15), r.width() * rng.range(0.006, 0.02)));
        p.setBrush(Qt::NoBrush);
        const int start = int(rng.range(0, 360)) * 16;
        p.drawArc(QRectF(c.x() - rad, c.y() - rad, rad * 2, rad * 2), start, int(rng.range(200, 340)) * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(with_alpha(ac, 220));
    p.drawEllipse(c, r.width() * 0.03, r.width() * 0.03);
}

// After the move and turn, coordinates count from the card's centre. Strips reach a full card
// height both ways and fade to nothing at their ends, so no cut edge shows. Without the restore,
// the vignette and title drawn later would be shifted and tilted too.
void motif_slashes(QPainter& p, const QRectF& r, const QColor& ac, Rng& rng) {
    p.save();
    p.translate(r.center());
    p.rotate(-28);
    for (int i = 0; i < 9; ++i) {
        const qreal x = rng.range(-r.width() * 0.7, r.width() * 0.7);
        const qreal bw = rng.range(r.width() * 0.01, r.width() * 0.09);
        QLinearGradient g(0, -r.height(), 0, r.height());
        g.setColorAt(0, with_alpha(ac, 0));
        g.setColorAt(0.5, with_alpha(ac, int(rng.range(60, 170))));
        g.setColorAt(1, with_alpha(ac, 0));
        p.fillRect(QRectF(x, -r.height(), bw, r.height() * 2), g);
    }
    p.restore();
}

void motif_grid(QPainter& p, const QRectF& r, const QColor& ac, Rng&) {
    const qreal horizon = r.top() + r.height() * 0.5;
    const QPointF vp(r.center().x(), horizon);
    p.setPen(QPen(with_alpha(ac, 110), r.width() * 0.005));
    // The fan's feet stand 0.16 of the width apart, so most land outside the card; those outer
    // lines give the shallow angles near the horizon.
    for (int i = -10; i <= 10; ++i)
        p.drawLine(vp, QPointF(r.center().x() + i * r.width() * 0.16, r.bottom()));
    // Offsets below the horizon run 4, 10, 18.1, 29 and so on, each step 1.35 times the last,
    // which gives the look of depth. These are pixels, not fractions of the card.
    qreal y = horizon + 4;
    qreal step = 6;
    while (y < r.bottom()) {
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        y += step;
        step *= 1.35;
    }
    QLinearGradient line(r.left(), 0, r.right(), 0);
    line.setColorAt(0, with_alpha(ac, 0));
    line.setColorAt(0.5, with_alpha(ac, 255));
    line.setColorAt(1, with_alpha(ac, 0));
    p.fillRect(QRectF(r.left(), horizon - 2, r.width(), 4), line);
}

// Twelve lines are stacked from 0.42 to 0.915 of the height, with alpha rising from 60 to 192, so
// the lower ones look nearer.
void motif_waves(QPainter& p, const QRectF& r, const QColor& ac, Rng& rng) {
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 12; ++i) {
        const qreal base = r.top() + r.height() * (0.42 + i * 0.045);
        const qreal amp = r.height() * rng.range(0.01, 0.04);
        const qreal phase = rng.range(0, 6.28);
        const qreal freq = rng.range(1.5, 3.0);
        QPainterPath path;
        for (int k = 0; k <= 60; ++k) {
            const qreal x = r.left() + r.width() * k / 60.0;
            // 6.28 is about one full turn, so freq is the number of waves across the card. At 3
            // waves, the 60 segments leave 20 for each, enough to look smooth.
            const qreal y = base + amp * std::sin(phase + freq * 6.28 * k / 60.0);
            if (k == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.setPen(QPen(with_alpha(ac, 60 + i * 12), r.width() * 0.006));
        p.drawPath(path);
    }
}

void motif_shards(QPainter& p, const QRectF& r, const QColor& ac, Rng& rng) {
    for (int i = 0; i < 16; ++i) {
        const QPointF c(rng.range(r.left(), r.right()), rng.range(r.top() + r.height() * 0.3, r.bottom()));
        const qreal size = rng.range(r.width() * 0.05, r.width() * 0.28);
        QPolygonF tri;
        for (int k = 0; k < 3; ++k) {
            // All three corners lie on a circle of radius size around c at free angles, so shapes
            // range from broad triangles to thin slivers.
            const qreal a = rng.range(0, 6.28);
            tri << c + QPointF(std::cos(a), std::sin(a)) * size;
        }
        // Each third shard is an outline. Only the filled ones take one more random number for
        // their alpha, so changing this choice also moves the shards that follow.
        if (i % 3 == 0) {
            p.setPen(QPen(with_alpha(ac, 200), r.width() * 0.004));
            p.setBrush(Qt::NoBrush);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(with_alpha(ac, int(rng.range(25, 90))));
        }
        p.drawPolygon(tri);
    }
}

void motif_orbit(QPainter& p, const QRectF& r, const QColor& ac, Rng& rng) {
    const QPointF c(r.center().x(), r.top() + r.height() * 0.6);
    const qreal planet = r.width() * 0.2;
    // The gradient's centre sits up and to the left of the planet's, which makes the disc look
    // like a lit ball. Its radius of 1.4 spreads the fall to a quarter of the brightness over
    // nearly the whole disc.
    QRadialGradient g(c - QPointF(planet * 0.4, planet * 0.4), planet * 1.4);
    g.setColorAt(0, with_alpha(ac, 255));
    g.setColorAt(1, with_alpha(ac.darker(400), 255));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, planet, planet);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(c);
        p.rotate(rng.range(-30, 30));
        p.setPen(QPen(with_alpha(ac, 150 - i * 25), r.width() * 0.006));
        // The half-lengths are 1.6, 2.05, 2.5 and 2.95 planet radii. Full ellipses are drawn after
        // the planet, so both sides of an orbit can cross its face.
        const qreal a = planet * (1.6 + i * 0.45);
        p.drawEllipse(QPointF(0, 0), a, a * 0.3);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(with_alpha(QColor(255, 255, 255), int(rng.range(40, 200))));
        p.drawEllipse(QPointF(rng.range(r.left(), r.right()), rng.range(r.top(), r.bottom())), 1.5, 1.5);
    }
}

void motif_bars(QPainter& p, const QRectF& r, const QColor& ac, Rng& rng) {
    const int n = 14;
    const qreal bw = r.width() / n;
    for (int i = 0; i < n; ++i) {
        const qreal h = r.height() * rng.range(0.15, 0.55);
        // Each bar takes the middle 76% of its slot, leaving 12% free on either side, and stands
        // on the card's bottom edge.
        QRectF bar(r.left() + i * bw + bw * 0.12, r.bottom() - h, bw * 0.76, h);
        QLinearGradient g(bar.topLeft(), bar.bottomLeft());
        g.setColorAt(0, with_alpha(ac, 190));
        g.setColorAt(1, with_alpha(ac, 10));
        p.fillRect(bar, g);
        p.fillRect(QRectF(bar.left(), bar.top(), bar.width(), 3), with_alpha(ac, 255));
    }
}

void motif_sun(QPainter& p, const QRectF& r, const QColor& ac, Rng&) {
    const QPointF c(r.center().x(), r.top() + r.height() * 0.62);
    const qreal rad = r.width() * 0.33;
    QLinearGradient g(c.x(), c.y() - rad, c.x(), c.y() + rad);
    g.setColorAt(0, with_alpha(ac.lighter(130), 255));
    g.setColorAt(1, with_alpha(ac.darker(250), 255));
    QPainterPath sun;
    sun.addEllipse(c, rad, rad);
    // Horizontal gaps that widen towards the bottom.
    for (int i = 0; i < 7; ++i) {
        const qreal y = c.y() + rad * (0.05 + i * 0.14);
        QPainterPath gap;
        // The last gap starts at 0.89 of the radius and is 0.087 high, ending at 0.977, so a thin
        // sliver of sun remains below it.
        gap.addRect(QRectF(c.x() - rad, y, rad * 2, rad * (0.015 + i * 0.012)));
        // The gaps are cut out of the path instead of painted over, so the ground and glow show
        // through them.
        sun = sun.subtracted(gap);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(sun);
}

void motif_hex(QPainter& p, const QRectF& r, const QColor& ac, Rng& rng) {
    const qreal s = r.width() * 0.075;
    const qreal dx = s * std::sqrt(3.0);
    // Corners at 30, 90, 150 degrees and so on make the cells stand on a point: they are s times
    // the root of 3 wide, rows lie 1.5 s apart, and odd rows shift by half a cell.
    const qreal dy = s * 1.5;
    int row = 0;
    for (qreal y = r.top() + r.height() * 0.32; y < r.bottom() + s; y += dy, ++row) {
        for (qreal x = r.left() + (row % 2 ? dx / 2 : 0); x < r.right() + s; x += dx) {
            QPolygonF hex;
            for (int k = 0; k < 6; ++k) {
                const qreal a = qDegreesToRadians(60.0 * k + 30);
                hex << QPointF(x + s * 0.92 * std::cos(a), y + s * 0.92 * std::sin(a));
            }
            const qreal u = rng.unit();
            p.setPen(QPen(with_alpha(ac, 90), r.width() * 0.003));
            p.setBrush(u < 0.18 ? with_alpha(ac, int(60 + u * 600)) : Qt::NoBrush);
            p.drawPolygon(hex);
        }
    }
}

void motif_visor(QPainter& p, const QRectF& r, const QColor& ac, Rng&) {
    // The body takes 0.76 of the width and the strap adds about 0.076 on each side, which fits the
    // margin of 0.12.
    const QRectF box(r.left() + r.width() * 0.12, r.top() + r.height() * 0.42, r.width() * 0.76, r.height() * 0.3);
    draw_headset(p, box, ac, ac.darker(350), QColor(255, 255, 255));
}

void draw_motif(QPainter& p, const CardSpec& spec, const QRectF& r) {
    // A fresh generator for each card means its figure does not depend on which cards were drawn
    // before it.
    Rng rng(spec.file);
    const QColor ac = rgb(spec.accent);
    switch (spec.motif) {
    case Motif::Rings: motif_rings(p, r, ac, rng); break;
    case Motif::Slashes: motif_slashes(p, r, ac, rng); break;
    case Motif::Grid: motif_grid(p, r, ac, rng); break;
    case Motif::Waves: motif_waves(p, r, ac, rng); break;
    case Motif::Shards: motif_shards(p, r, ac, rng); break;
    case Motif::Orbit: motif_orbit(p, r, ac, rng); break;
    case Motif::Bars: motif_bars(p, r, ac, rng); break;
    case Motif::Sun: motif_sun(p, r, ac, rng); break;
    case Motif::Hex: motif_hex(p, r, ac, rng); break;
    case Motif::Visor: motif_visor(p, r, ac, rng); break;
    }
}

// The largest bold size (down to a floor) at which the title fits its box.
QFont fit_title(const QString& title, const QRectF& box) {
    // Sizes step down by 2 from about a third of the box height. A box 162 high tries 55, 53 and
    // so on to 13. The final 12 is returned without a check, so a very long title may still
    // overrun.
    for (int px = int(box.height() * 0.34); px > 12; px -= 2) {
        const QFont f = art_font(px, true);
        const QRectF need = QFontMetricsF(f).boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, title);
        // Wrapping breaks only between words, so a single long word can be wider than the box even
        // when the height fits; both sides need the test.
        if (need.width() <= box.width() && need.height() <= box.height()) return f;
    }
    return art_font(12, true);
}

}  // namespace

// The layers go from back to front: ground, glow, figure, vignette, title. The title comes after
// the vignette so that its white is not darkened. The opaque ground covers the whole image, so no
// separate clearing is needed.
QImage draw_card(const CardSpec& spec, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all(0, 0, width, height);

    QLinearGradient ground(0, 0, 0, height);
    ground.setColorAt(0, rgb(spec.base).lighter(160));
    ground.setColorAt(1, rgb(spec.base).darker(200));
    p.fillRect(all, ground);

    // The centre at 0.58 of the height is also the centre of the rings, so the light seems to come
    // from the figure.
    QRadialGradient glow(QPointF(width * 0.5, height * 0.58), width * 0.8);
    glow.setColorAt(0, rgb(spec.glow, 230));
    glow.setColorAt(1, rgb(spec.glow, 0));
    p.fillRect(all, glow);

    draw_motif(p, spec, all);

    QRadialGradient vignette(all.center(), height * 0.72);
    // Up to half the radius nothing is darkened. On a 400 by 600 card the radius is 432: clear to
    // 216, and a corner, 361 away, gets an alpha of about 127.
    vignette.setColorAt(0.5, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 190));
    p.fillRect(all, vignette);

    // Title in the upper third, clear of the card's badges; the card draws its own caption over
    // the lower part.
    const QString title = QString::fromUtf8(spec.title);
    const TitleBox& t = POSTER_TITLE_BOX;
    const QRectF box(width * t.left, height * t.top, width * t.width, height * t.height);
    const QFont font = fit_title(title, box);
    p.setFont(font);
    const int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
    // Measured with the same font, box and flags as the drawing below, so used ends where the last
    // line of text ends and the accent bar sits under it, however many lines the title takes.
    const QRectF used = QFontMetricsF(font).boundingRect(box, flags, title);
    p.setPen(QColor(0, 0, 0, 190));
    // Both offsets use the width, so the shadow falls at 45 degrees on a card of any shape.
    p.drawText(box.translated(width * 0.008, width * 0.008), flags, title);
    p.setPen(QColor(255, 255, 255));
    p.drawText(box, flags, title);
    p.fillRect(QRectF(box.left(), used.bottom() + height * 0.025, width * 0.18, height * 0.009), rgb(spec.accent));
    p.end();
    return img;
}

}  // namespace hub::artwork
