/*
 * Replays stored paint steps on a canvas widget and turns image files into tinted icons and scaled
 * pictures. Changing the canvas's background or items only stores the change and asks for a
 * repaint; paintEvent then draws from that stored state. For an icon, tint_icon takes each pixel's
 * brightness from luminance, makes it an opacity with tint_alpha, then crops, shrinks and centres
 * the result. A file that cannot be loaded becomes a null image, which tint_icon passes on as
 * null.
 */
#include "ui/widgets/drawing.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/app_paths.h"
#include "ui/colors.h"

namespace hub {
namespace {
std::atomic<bool> g_image_library{true};
}

bool image_library_available() { return g_image_library.load(); }
void set_image_library_available(bool available) { g_image_library.store(available); }

// An empty query, or one that throws, counts as not colour-blind.
bool read_color_blind(const ColorBlindQuery& query) {
    if (!query) return false;
    try {
        return query();
    } catch (...) {
        return false;
    }
}

DrawnCanvas::DrawnCanvas(QWidget* parent, bool takes_mouse) : QWidget(parent) {
    // Qt no longer clears the widget first, so paintEvent must fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!takes_mouse) setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DrawnCanvas::set_background(const QColor& color) {
    if (color == background_) return;
    background_ = color;
    update();
}

void DrawnCanvas::clear_items() {
    items_.clear();
    update();
}

void DrawnCanvas::add_item(Item item) {
    items_.push_back(std::move(item));
    update();
}

void DrawnCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background_);
    for (const Item& item : items_) {
        // Keeps one item's pen, transform or clipping from reaching the next.
        p.save();
        item(p);
        p.restore();
    }
}

QColor parent_background(const QWidget* widget, const QColor& fallback) {
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    if (!parent) return fallback;
    const QColor c = parent->palette().color(parent->backgroundRole());
    return c.isValid() ? c : fallback;
}

QColor qcolor(const std::string& color) { return to_qcolor(color); }

int tint_alpha(int v) {
    if (v < 24) return 0;
    // 100 gives 76 * 1.4 = 106 after truncation, and from 207 up the result is capped at 255.
    return std::min(255, static_cast<int>((v - 24) * 1.4));
}

int luminance(QRgb px) {
    // Fixed-point ITU-R 601: L = R*299/1000 + G*587/1000 + B*114/1000, rounded.
    return (qRed(px) * 19595 + qGreen(px) * 38470 + qBlue(px) * 7471 + 0x8000) >> 16;
}

QImage tint_icon(const QImage& source, const QColor& color, int target) {
    if (source.isNull() || target < 1) return {};
    // Brightness of the colour channels, ignoring the source's own alpha.
    const QImage src = source.convertToFormat(QImage::Format_ARGB32);
    QImage shape(src.size(), QImage::Format_ARGB32);
    int left = src.width(), top = src.height(), right = -1, bottom = -1;
    const QRgb ink = color.rgb();
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int a = tint_alpha(luminance(in[x]));
            out[x] = qRgba(qRed(ink), qGreen(ink), qBlue(ink), a);
            if (a > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // right stays -1 when no pixel is visible; the blank image then keeps its full size.
    if (right >= 0) shape = shape.copy(left, top, right - left + 1, bottom - top + 1);

    // Only shrinks, keeping proportions: 200 x 100 with target 40 gives a factor of 0.2 and 40 x
    // 20, drawn 10 pixels down. Smaller shapes keep their size.
    if (shape.width() > target || shape.height() > target) {
        const double f = std::min(double(target) / shape.width(), double(target) / shape.height());
        const int w = std::max(1, int(std::lround(shape.width() * f)));
        const int h = std::max(1, int(std::lround(shape.height() * f)));
        shape = shape.scaled(std::min(w, target), std::min(h, target), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    QImage out(target, target, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage((target - shape.width()) / 2, (target - shape.height()) / 2, shape);
    p.end();
    return out;
}

QImage load_resource_image(const std::string& file_name) {
    if (file_name.empty()) return {};
    const QString path = QString::fromStdString(resource_path(file_name));
    if (!QFileInfo(path).isFile()) return {};
    QImageReader reader(path);
    QImage img = reader.read();
    return img;  // null when unreadable
}

QImage downsample(const QImage& big, int width, int height, qreal device_ratio) {
    const qreal r = device_ratio > 0 ? device_ratio : 1.0;
    // A width of 24 at ratio 1.5 gives 36 real pixels, still laid out as 24 once the ratio is set.
    QImage small = big.scaled(std::max(1, int(std::lround(width * r))), std::max(1, int(std::lround(height * r))),
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    small.setDevicePixelRatio(r);
    return small;
}

}  // namespace hub
