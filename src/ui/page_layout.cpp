/*
 * Provides the scrolling page of the main window with its header image and coloured frames.
 * ScrollPage sets its page to the viewport's width and to a height computed from the page's
 * layout, and repeats this when the viewport or the page changes. WheelRule filters wheel events
 * and turns those inside the page's window into scroll units, which ScrollPage converts to pixels.
 * The header functions choose a file, read it and shrink it to the header box, and give a null
 * image on failure.
 */
#include "ui/page_layout.h"

#include <QApplication>
#include <QImageReader>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/registry.h"
#include "ui/colors.h"
#include "ui/widgets/drawing.h"

namespace hub {

QSize fit_header_size(QSize image) {
    if (image.width() <= 0 || image.height() <= 0) return {};
    // The 1.0 keeps small images at their own size. For 1960 by 200 the factors are 0.5 and 0.7,
    // so the result is 980 by 100.
    const double factor = std::min({double(HEADER_BOX_WIDTH) / image.width(),
                                    double(HEADER_BOX_HEIGHT) / image.height(), 1.0});
    // Very flat images need the lower bound: 4000 by 2 has the factor 0.245, and the height 0.49
    // truncates to 0 before it is raised to 1.
    return {std::max(1, int(image.width() * factor)), std::max(1, int(image.height() * factor))};
}

// A delta of -240 gives 2 units down, 180 gives -1, and 60 gives 0.
int wheel_scroll_units(int delta) { return -delta / 120; }  // C++ division truncates toward zero

std::string header_image_path(bool color_blind) {
    if (color_blind) {
        const std::string cb = resource_path(HEADER_CB_IMAGE);
        // With an error code the file test reports a failure as false instead of throwing, so an
        // unreadable path falls back to the normal header.
        std::error_code ec;
        if (std::filesystem::is_regular_file(to_path(cb), ec)) return cb;
    }
    return resource_path(HEADER_IMAGE);
}

QImage load_header_image(const std::string& path) {
    try {
        if (!image_library_available()) return {};
        std::error_code ec;
        if (!std::filesystem::is_regular_file(to_path(path), ec)) return {};
        QImageReader reader(QString::fromStdString(path));
        QImage image = reader.read();
        if (image.isNull()) return {};
        image = image.convertToFormat(QImage::Format_RGBA8888);
        // The fitted size already carries the proportions, up to truncation, so the scaling
        // ignores the aspect ratio and meets that size exactly.
        const QSize fitted = fit_header_size(image.size());
        if (fitted != image.size())
            image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    } catch (...) {
        return {};
    }
}

// ---------------------------------------------------------------- frames

RingFrame::RingFrame(const std::string& background, const std::string& ring, QWidget* parent)
    : QFrame(parent), background_(to_qcolor(background)), ring_(to_qcolor(ring)) {
    setFrameShape(QFrame::NoFrame);
    // The margin of one pixel keeps a layout inside the frame from covering the ring.
    setContentsMargins(1, 1, 1, 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background_);
    setPalette(pal);
}

void RingFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background_);
    p.setPen(QPen(ring_, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size. In a
    // frame of 100 by 40 the rectangle is 99 by 39, so the ring ends on the last column and row.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QFrame* make_plain_frame(const std::string& background, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::NoFrame);
    // A child widget does not fill itself with its palette's window colour unless this is set.
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, to_qcolor(background));
    frame->setPalette(pal);
    return frame;
}

// ---------------------------------------------------------------- scrolling page

ScrollPage::ScrollPage(const std::string& background, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, and with it the height the page
    // needs.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWidgetResizable(false);  // fit_page sizes the page
    QPalette pal = palette();
    pal.setColor(QPalette::Window, to_qcolor(background));
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(pal);
}

void ScrollPage::set_page(QWidget* page) {
    // The default constraint would give the page its layout's minimum width and stop fit_page from
    // making it narrower. The page must not be null, and its layout must be installed before this
    // call for the constraint to be lifted.
    if (page->layout()) page->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    setWidget(page);
    page->installEventFilter(this);
    fit_page();
}

// Takes the largest of the heights that apply: a size hint of 500 is replaced by a height for
// width of 640, and a minimum of 700 then wins. The resize comes back here through eventFilter,
// and that second pass finds the size right and stops.
void ScrollPage::fit_page() {
    QWidget* p = widget();
    if (!p) return;
    const int width = viewport()->width();
    QLayout* layout = p->layout();
    int height = p->sizeHint().height();
    if (layout) {
        if (layout->hasHeightForWidth()) height = layout->totalHeightForWidth(width);
        // Never below what the content needs, or its lowest part would fall outside the page.
        height = std::max(height, layout->totalMinimumSize().height());
    }
    // A narrow window clips the page's content rather than widening the page.
    if (p->size() != QSize(width, height)) p->resize(width, std::max(1, height));
}

void ScrollPage::resizeEvent(QResizeEvent* event) {
    // The base class handles the resize first, and the page is then fitted to the viewport's
    // width.
    QScrollArea::resizeEvent(event);
    fit_page();
}

bool ScrollPage::eventFilter(QObject* watched, QEvent* event) {
    // The page's content changed its size, or someone resized the page: it is fitted to the
    // canvas again, and the scroll region follows.
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        fit_page();
    }
    // The event is passed on, since QScrollArea's own filter updates the scroll bars when the page
    // is resized.
    return QScrollArea::eventFilter(watched, event);
}

// A viewport 600 pixels high scrolls 60 per unit; below 10 pixels the division gives 0, and the
// bound keeps scrolling possible.
int ScrollPage::scroll_unit() const { return std::max(1, viewport()->height() / 10); }

void ScrollPage::scroll_units(int units) {
    if (units == 0) return;
    QScrollBar* bar = verticalScrollBar();
    // The scroll bar clamps the value to its range, so scrolling past either end stops there.
    bar->setValue(bar->value() + units * scroll_unit());
}

WheelRule::WheelRule(ScrollPage* page) : QObject(page), page_(page) {}

// Returning true ends the event here; false lets it go on to the widget. The guarded page pointer
// turns the rule off once the page is destroyed.
bool WheelRule::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType() || !page_) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* page_window = page_->window();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != page_window) {
        // The popup's own widgets keep their wheel; the page behind it never moves.
        return widget->window() != modal;
    }
    // Other windows that are not modal keep their normal wheel behaviour.
    if (widget->window() != page_window) return false;
    page_->scroll_units(wheel_scroll_units(static_cast<QWheelEvent*>(event)->angleDelta().y()));
    // The event is consumed even when the delta came to 0 units, so a control inside the page does
    // not react to the wheel.
    return true;
}

}  // namespace hub
