// The main window's page: a frame that spans the window and scrolls vertically, the
// mouse-wheel rule that scrolls it, the header image's fit, and the ringed frames of
// the status cards and the activity band.
#pragma once
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QSize>
#include <string>

namespace hub {

// The header image fits this box of screen pixels and is never enlarged.
inline constexpr int HEADER_BOX_WIDTH = 980;
inline constexpr int HEADER_BOX_HEIGHT = 140;

// The size an image of `image` pixels is shown at: scaled by min(980 / w, 140 / h, 1),
// each side truncated and at least 1. An empty size stays empty.
QSize fit_header_size(QSize image);

// Scroll units for a wheel delta: minus the delta over 120, truncated toward zero,
// so one notch away from the user (+120) scrolls one unit up.
int wheel_scroll_units(int delta);

// The header file of the scheme: "header-cb.png" in colour-blind mode when it exists
// among the resources, otherwise "header.png" whether or not it exists.
std::string header_image_path(bool color_blind);

// The header image read as RGBA and fitted with fit_header_size; a null image when the
// file is missing or unreadable, or the drawn controls run without the image library.
QImage load_header_image(const std::string& path);

// A plain frame filled with one colour and drawn with a one-pixel ring; its content
// sits inside the ring.
class RingFrame : public QFrame {
public:
    RingFrame(const std::string& background, const std::string& ring, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QColor ring_;
};

// A frame with a background colour and no border.
QFrame* make_plain_frame(const std::string& background, QWidget* parent = nullptr);

// The scrolling canvas: carries one page whose width always follows the canvas and
// whose height sets the scroll region. One scroll unit is a tenth of the visible height.
class ScrollPage : public QScrollArea {
public:
    explicit ScrollPage(const std::string& background, QWidget* parent = nullptr);

    // Takes `page` as the one page; its layout gets no size constraint, since the page's
    // width is the canvas's and never its content's.
    void set_page(QWidget* page);
    QWidget* page() const { return widget(); }
    int scroll_unit() const;
    void scroll_units(int units);
    // Width of the canvas, height the page asks for at that width.
    void fit_page();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The wheel rule for every widget of the application: while a popup other than the
// page's window holds the input (a modal popup), wheel events meant for anything but
// that popup are swallowed; otherwise a wheel event inside the page's window scrolls
// the page by wheel_scroll_units and stops there. Installed on the application.
class WheelRule : public QObject {
public:
    explicit WheelRule(ScrollPage* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<ScrollPage> page_;
};

}  // namespace hub
