// Shared pieces of the drawn controls: the smooth/plain switch, the canvas they
// paint on, icon tinting and supersampled images.
#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace hub {

// Whether the drawn controls use the smooth (supersampled, tinted) path. On by
// default; switched off the controls draw their plain shapes, as they would
// without an image library. Tests use the switch to reach the plain path.
bool image_library_available();
void set_image_library_available(bool available);

// The supersampling factor of the smooth path.
inline constexpr int SUPERSAMPLE = 4;

// Asks whether colour-blind mode is on; an empty query, or one that throws, means off.
using ColorBlindQuery = std::function<bool()>;
bool read_color_blind(const ColorBlindQuery& query);

// A widget that shows a list of drawn items on a flat background, painted in
// the order added. By default presses, entries and exits pass through to the
// control that owns the canvas.
class DrawnCanvas : public QWidget {
public:
    using Item = std::function<void(QPainter&)>;
    explicit DrawnCanvas(QWidget* parent = nullptr, bool takes_mouse = false);

    void set_background(const QColor& color);
    QColor background() const { return background_; }
    void clear_items();
    void add_item(Item item);
    int item_count() const { return int(items_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_{0, 0, 0};
    std::vector<Item> items_;
};

// The background a drawn control takes from its parent: the colour the parent
// paints with, or `fallback` without a parent.
QColor parent_background(const QWidget* widget, const QColor& fallback);

// A colour text ("#rrggbb") as an opaque QColor.
QColor qcolor(const std::string& color);

// Alpha of the tinted icon for a greyscale luminance: dark pixels vanish and the
// alpha rises steeply, reaching 255 at 207.
int tint_alpha(int luminance);

// Greyscale luminance of an RGB colour (ITU-R 601 weights), as image libraries compute it.
int luminance(QRgb pixel);

// A one-colour icon of target x target pixels whose shape is the source's
// brightness, cropped to its visible part, shrunk to fit (never enlarged) and
// centred. A null result for a null source or a target below 1.
QImage tint_icon(const QImage& source, const QColor& color, int target);

// Loads a resource image; a null image when it is missing or unreadable.
QImage load_resource_image(const std::string& file_name);

// The supersampled image brought down to its final size. `device_ratio` > 1
// keeps the image sharp on screens that Qt scales.
QImage downsample(const QImage& big, int width, int height, qreal device_ratio);

}  // namespace hub
