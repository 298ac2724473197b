/*
 * Runs the second catalog view, a set of studio releases, beside the main one. The view mode and
 * the selected keys live in the window, where the cards read them on each render and paint.
 * set_catalog_view() swaps mode and selection and then repopulates the grid;
 * select_quillfen_game() stores a key, re-renders the cards and rebuilds the details.
 * refresh_quillfen_details() throws the old details away and builds either a prompt or the release
 * with its preview, overview, sections and stores. Posters and previews both go through
 * cover_crop(), which uses the cover fit of the main cards.
 */
#include "ui/quillfen_view.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ui/window_host.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "platform/platform.h"
#include "ui/card_grid.h"
#include "ui/colors.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/fonts.h"
#include "ui/scale.h"
#include "ui/styles.h"
#include "ui/widgets/drawing.h"
#include "core/file_probe.h"

namespace hub {
namespace {

QString to_qs(const std::string& s) { return QString::fromStdString(s); }
std::string site(const char* role) { return SITE_COLORS().at(role); }

QImage cover_crop(const QImage& source, QSize size) {
    const CoverFit fit = cover_fit(source.size(), size);
    return source.convertToFormat(QImage::Format_RGB32)
        .scaled(fit.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .copy(fit.crop);
}


QVBoxLayout* column_layout(QWidget* widget, int left = 0, int top = 0, int right = 0, int bottom = 0) {
    // The constructor installs the layout on the widget, which must not have one yet.
    // fill_prompt() and fill_release() later fetch it through layout() and cast it back to
    // QVBoxLayout.
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(left, top, right, bottom);
    column->setSpacing(0);
    return column;
}

// A plain-text label on a given background, wrapped at `wrap` pixels when wrap > 0.
QLabel* text_label(const std::string& text, const QFont& font, const std::string& color, QWidget* parent,
                   int wrap = 0) {
    QLabel* label = wrap > 0 ? make_wrapped_label(to_qs(text), font, color, wrap, parent)
                             : make_plain_label(to_qs(text), font, color, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void fill_background(QWidget* widget, const std::string& color) {
    // Both parts are needed: the palette holds the colour, and the auto-fill flag makes Qt paint
    // it before the widget's own painting.
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, to_qcolor(color));
    widget->setPalette(pal);
}

// Wrapped text whose left edge is at x and whose block is centred on y.
void draw_text_west(QPainter& p, int x, int y, int wrap, const QString& text) {
    // Measured with the painter's current font and the same wrap flag as the drawing, so setFont()
    // has to come first. The 100000 leaves the height unbounded, and the measured height then
    // centres the block on y.
    const QRect box = p.fontMetrics().boundingRect(QRect(0, 0, wrap, 100000), Qt::TextWordWrap, text);
    p.drawText(QRect(x, y - box.height() / 2, wrap, box.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
}

void draw_centred_text(QPainter& p, int cx, int cy, const QString& text) {
    const QFontMetrics fm = p.fontMetrics();
    const int w = fm.horizontalAdvance(text);
    p.drawText(QRect(cx - w / 2 - 2, cy - fm.height() / 2, w + 4, fm.height()), Qt::AlignCenter, text);
}

// The trailer's preview frame, label and caption all open the trailer and light the ring.
class TrailerReaction : public QObject {
public:
    // The frame is the QObject parent, so the filter is deleted together with the frame it points
    // to. The accent is a copy taken now; a new colour scheme shows after the details are rebuilt.
    TrailerReaction(RingedFrame* frame, std::function<void()> open, std::string accent)
        : QObject(frame), frame_(frame), open_(std::move(open)), accent_(std::move(accent)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                open_();
                // Consuming the press matters: a label that does not handle it would pass it on to
                // the frame, where this same filter would open the trailer again.
                return true;
            }
            break;
        // Going from the preview label to the caption sends Leave first and Enter second, so the
        // ring ends lit. Both events still reach the widget, since the method returns false for
        // them.
        case QEvent::Enter: frame_->set_ring_color(accent_); break;
        case QEvent::Leave: frame_->set_ring_color(site("line_soft")); break;
        default: break;
        }
        return false;
    }

private:
    RingedFrame* frame_;
    std::function<void()> open_;
    std::string accent_;
};

}  // namespace

// ---------------------------------------------------------------- pure drawing

double quillfen_card_brightness(bool chosen, bool hovered) {
    // The choice wins over the hover, and the border in paint() treats it the same way, so
    // hovering a chosen card changes nothing on it.
    if (chosen) return 0.92;
    return hovered ? 0.8 : 0.64;
}

// The signature must match the row_alpha pointer of shade_image_rows(). The shade starts at 28 and
// on a 285 pixel card ends at 28 + 179.37, cut to 207.
int quillfen_card_shade_alpha(int y, int height) { return int(28 + 180.0 * y / std::max(1, height)); }

QImage make_quillfen_card_image(const QImage& source, QSize size, double brightness) {
    if (source.isNull() || size.isEmpty()) return {};
    return shade_image_rows(cover_crop(source, size), brightness, &quillfen_card_shade_alpha);
}

QSize quillfen_preview_size() {
    const int width = sx(560);
    // The height follows from the scaled width and not from sy(), so 16:9 holds even when the two
    // scales differ. An unscaled width of 560 gives 315.
    return {width, int(width * 9 / 16)};
}

PreviewOverlay quillfen_preview_overlay(QSize size) {
    // For an unscaled 560x315 preview the centre is (280, 157) and the radius is 34, because 10.5%
    // of the height is 33 and the minimum wins. The triangle is 24 wide and 31 high, with corners
    // at (272, 142), (296, 157) and (272, 172).
    PreviewOverlay o;
    o.center = QPoint(size.width() / 2, size.height() / 2);
    o.radius = std::max(sx(34), int(size.height() * 0.105));
    o.outline_width = std::max(2, sx(2));
    const int tri_w = int(o.radius * 0.72);
    const int tri_h = int(o.radius * 0.92);
    // A triangle's centre of mass lies a third of the way in from its flat side, so shifting left
    // by about a third of the width makes it look centred in the circle.
    const int left = o.center.x() - int(tri_w * 0.34);
    o.triangle << QPoint(left, o.center.y() - tri_h / 2) << QPoint(left + tri_w, o.center.y())
               << QPoint(left, o.center.y() + tri_h / 2);
    // The whole caption hangs from this line near the bottom edge: at a height of 315, y is 281,
    // the box spans 263 to 293 and the text starts at 271.
    const int y = size.height() - sy(34);
    o.caption = QRect(QPoint(sx(18), y - sy(18)), QPoint(sx(230), y + sy(12)));
    o.caption_text = QPoint(sx(30), y - sy(10));
    return o;
}

QImage make_quillfen_preview_image(const QImage& source, QSize size) {
    if (source.isNull() || size.isEmpty()) return {};
    QImage out = cover_crop(source, size).convertToFormat(QImage::Format_ARGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // Black at alpha 45 leaves about 82% of each channel, so white drops to 210. It goes on before
    // the button and the caption, which are therefore not dimmed by it.
    p.fillRect(out.rect(), QColor(0, 0, 0, 45));
    const PreviewOverlay o = quillfen_preview_overlay(size);
    p.setPen(QPen(QColor(255, 255, 255, 230), o.outline_width));
    p.setBrush(QColor(198, 18, 24, 232));
    p.drawEllipse(o.center, o.radius, o.radius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawPolygon(o.triangle);
    QPainterPath box;
    box.addRoundedRect(QRectF(o.caption), sx(7), sx(7));
    p.fillPath(box, QColor(0, 0, 0, 190));
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    // The text box runs from its own start to the caption's right edge, unscaled 230 - 30 = 200
    // wide, so the text stays within the caption's right side.
    p.drawText(QRect(o.caption_text, QSize(o.caption.right() - o.caption_text.x(), o.caption.height())),
               Qt::AlignLeft | Qt::AlignTop, "WATCH OFFICIAL TRAILER");
    // Ends the painting before the image is handed out; no painter may still be active on it then.
    p.end();
    return out;
}

// ---------------------------------------------------------------- widgets

RingedFrame::RingedFrame(const std::string& background, const std::string& ring, int ring_width, QWidget* parent)
    : QFrame(parent), background_(background), ring_(ring), ring_width_(std::max(0, ring_width)) {
    setFrameShape(QFrame::NoFrame);
}

void RingedFrame::set_ring_color(const std::string& ring) {
    if (ring == ring_) return;
    ring_ = ring;
    update();
}

void RingedFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), to_qcolor(background_));
    // The constructor raises a negative width to 0, so this covers every frame without a ring.
    if (ring_width_ <= 0) return;
    const QColor ring = to_qcolor(ring_);
    const int w = width(), h = height(), r = ring_width_;
    // Four filled bands inside the widget's edge, overlapping at the corners. A layout on such a
    // frame must leave at least the ring's width as its margin, or the children would cover the
    // ring.
    p.fillRect(QRect(0, 0, w, r), ring);
    p.fillRect(QRect(0, h - r, w, r), ring);
    p.fillRect(QRect(0, 0, r, h), ring);
    p.fillRect(QRect(w - r, 0, r, h), ring);
}

QuillfenPosterCard::QuillfenPosterCard(QWidget* parent, WindowHost* app_, std::string key)
    : CatalogCard(parent), app(app_), game_key(std::move(key)), card_width(sx(190)), card_height(sy(285)) {
    setFrameShape(QFrame::NoFrame);
    fill_background(this, site("bg"));
    setFixedSize(card_width, card_height);
    canvas = new CardCanvas<QuillfenPosterCard>(this);
    canvas->setGeometry(0, 0, card_width, card_height);
    canvas->setCursor(Qt::PointingHandCursor);
    // Unlike PosterCard, this render() reads and scales the poster at once, without waiting for a
    // first paint. The canvas must exist by now, because render() calls update() on it.
    render();
}

bool QuillfenPosterCard::chosen() const { return app->selected_quillfen_key == game_key; }

void QuillfenPosterCard::on_click() { app->select_quillfen_game(game_key); }

void QuillfenPosterCard::on_enter() {
    hovered = true;
    render();
}

void QuillfenPosterCard::on_leave() {
    hovered = false;
    render();
}

void QuillfenPosterCard::render() {
    // Cleared first, so that each way through without an image leaves paint() with the plain fill.
    // An older photo may remain but is not drawn.
    drew_photo_ = false;
    const QuillfenGame* row = find_quillfen_game(game_key);
    if (row && image_library_available()) {
        if (!source_read_) {
            // Set before the attempt, so a missing or unreadable file is tried once per card and
            // not again on each hover.
            source_read_ = true;
            const std::string asset = get_quillfen_card_asset(*row);
            const std::string path = asset.empty() ? std::string() : resource_path(asset);
            if (!path.empty() && is_file_at(path)) source_ = QImageReader(to_qs(path)).read();
        }
        if (!source_.isNull()) {
            const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
            const QSize pixels(int(std::lround(card_width * ratio)), int(std::lround(card_height * ratio)));
            // The full-size source stays in the card, so a hover or a selection scales and shades
            // it afresh without touching the disk. The size is in physical pixels: a ratio of 2
            // turns 190x285 into 380x570.
            QImage image = make_quillfen_card_image(source_, pixels, quillfen_card_brightness(chosen(), hovered));
            if (!image.isNull()) {
                photo = QPixmap::fromImage(image);
                // Tells drawPixmap() that the extra pixels are density, so the picture covers the
                // card's logical size and not ratio times that size.
                photo.setDevicePixelRatio(ratio);
                drew_photo_ = true;
            }
        }
    }
    canvas->update();
}

void QuillfenPosterCard::paint(QPainter& p) {
    const int w = card_width, h = card_height;
    // Selection and accent are read now, but the poster's brightness dates from the last render(),
    // so a change of selection needs render() and not a bare update().
    const bool is_chosen = chosen();
    const std::string accent = app->visual_color("accent");
    p.setRenderHint(QPainter::TextAntialiasing);
    // CardCanvas is marked opaque, so Qt does not clear the surface first and one of these
    // branches must cover it all.
    if (drew_photo_)
        p.drawPixmap(0, 0, photo);
    else
        p.fillRect(QRect(0, 0, w, h), to_qcolor(site("panel2")));

    QPen pen(to_qcolor(is_chosen || hovered ? accent : site("line")));
    pen.setWidth(is_chosen ? 4 : 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, w - 4, h - 4));

    const QuillfenGame* row = find_quillfen_game(game_key);
    const std::string title = row ? quillfen_card_title(*row) : game_key;
    p.setPen(QColor("#ffffff"));
    p.setFont(ui_font(13, true));
    draw_text_west(p, sx(14), h - sy(92), sx(164), to_qs(title));

    const QString subtitle = row ? to_qs(row->card_subtitle).trimmed() : QString();
    if (!subtitle.isEmpty()) {
        const int top = h - sy(54);
        // Unscaled, the box runs from 14 to 116 across and is 22 high, hence the text's middle at
        // 65 and 11 below the top. Taking off (1, 1) makes the far corner exclusive, since QRect
        // counts both corner points as inside.
        p.fillRect(QRect(QPoint(sx(14), top), QPoint(sx(116), top + sy(22)) - QPoint(1, 1)), to_qcolor(accent));
        p.setPen(QColor("#ffffff"));
        p.setFont(ui_font(8, true));
        draw_centred_text(p, sx(65), top + sy(11), subtitle);
    }

    p.setPen(to_qcolor(site("muted")));
    p.setFont(ui_font(8));
    draw_text_west(p, sx(14), h - sy(18), sx(164), "Official QUILLFEN Studios Release");

    if (is_chosen) {
        // The same box and text position as the selected badge of PosterCard; change both together
        // to keep the two views alike.
        p.fillRect(QRect(QPoint(w - sx(80), sy(12)), QPoint(w - sx(12), sy(38)) - QPoint(1, 1)), to_qcolor(accent));
        p.setPen(QColor("#ffffff"));
        p.setFont(ui_font(8, true));
        draw_centred_text(p, w - sx(46), sy(25), "SELECTED");
    }
}

// ---------------------------------------------------------------- controller

QuillfenView::QuillfenView(QObject* parent, WindowHost& app) : QObject(parent), app_(app) {}

QFrame* QuillfenView::details_body() const {
    return app_.panel ? app_.panel->quillfen_details_body.data() : nullptr;
}

void QuillfenView::set_details_title(const std::string& title) {
    if (app_.panel) app_.panel->quillfen_details_title_var.set(title);
}

void QuillfenView::set_catalog_view(const std::string& requested) {
    const std::string mode = requested == CATALOG_VIEW_QUILLFEN ? CATALOG_VIEW_QUILLFEN : CATALOG_VIEW_VR_HUB;
    // Also protects the remembered selection: a second switch to the same view would overwrite it
    // with the selection that the first one had just cleared.
    if (mode == app_.catalog_view_mode) return;
    app_.catalog_view_mode = mode;
    CardGrid& grid = *app_.cards;
    if (mode == CATALOG_VIEW_QUILLFEN) {
        app_.vr_hub_selected_game_before_quillfen = app_.selected_game_key;
        try {
            grid.cards_inner_pad_x = sx(8);
            grid.cards_inner_pad_y = sy(6);
        } catch (...) {
            note_ignored_failure();
        }
        app_.selected_game_key.reset();
        grid.catalog_header_title_var.set("Official QUILLFEN Studios Releases");
        try {
            if (grid.game_filter_row) grid.game_filter_row->hide();
        } catch (...) {
            note_ignored_failure();
        }
        apply_style(grid.vr_hub_view_button, "Ghost.TButton");
        apply_style(grid.quillfen_view_button, "Accent.TButton");
        if (app_.panel) app_.panel->show_quillfen_details(true);
    } else {
        try {
            grid.cards_inner_pad_x = sx(12);
            grid.cards_inner_pad_y = sy(12);
        } catch (...) {
            note_ignored_failure();
        }
        app_.selected_quillfen_key.reset();
        // The earlier game comes back only while its card is shown; nothing is detected again.
        const std::optional<std::string> remembered = app_.vr_hub_selected_game_before_quillfen;
        // The key must still be in the registry and pass the current filter. If it fails either
        // test, selected_game_key is left as it stands, which is empty unless something set it in
        // the meantime.
        if (remembered) {
            const auto& keys = game_keys();
            if (std::find(keys.begin(), keys.end(), *remembered) != keys.end() &&
                app_.is_game_visible_in_current_card_filter(*remembered))
                app_.selected_game_key = remembered;
        }
        grid.catalog_header_title_var.set("Supported Games");
        try {
            // isHidden() reports an explicit hide() and not the state of the parents; isVisible()
            // would also be false under an invisible parent.
            if (grid.game_filter_row && grid.game_filter_row->isHidden()) grid.game_filter_row->show();
        } catch (...) {
            note_ignored_failure();
        }
        apply_style(grid.vr_hub_view_button, "Accent.TButton");
        apply_style(grid.quillfen_view_button, "Ghost.TButton");
        if (app_.panel) app_.panel->show_quillfen_details(false);
    }
    // Comes last, after the mode, padding and selection are in place, since new cards read the
    // selection as they render.
    app_.populate_cards();
}

void QuillfenView::select_quillfen_game(const std::string& game_key) {
    if (!find_quillfen_game(game_key)) return;
    app_.selected_quillfen_key = game_key;
    // Every card is redrawn because the choice leaves one card and reaches another. The try sits
    // inside the loop so that one failing card does not keep the others from updating.
    for (auto& [key, card] : app_.cards->card_widgets()) {
        try {
            if (card) card->render();
        } catch (...) {
            note_ignored_failure();
        }
    }
    refresh_quillfen_details();
}

std::vector<std::string> QuillfenView::get_quillfen_game_keys() const { return sorted_quillfen_keys(QUILLFEN_GAMES()); }

CatalogCard* QuillfenView::create_quillfen_card(QWidget* parent, const std::string& key) {
    return new QuillfenPosterCard(parent, &app_, key);
}

void QuillfenView::refresh_quillfen_details() {
    QFrame* body = details_body();
    if (!body) return;
    // A click handler inside the old content may still be running: detach now, delete later.
    for (QWidget* child : body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden before it loses its parent, because a widget without one counts as a window of
        // its own. Leaving the body also takes it out of the body's layout. deleteLater() waits
        // for the event loop, by which time the handler has returned.
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    quillfen_preview_photo = QPixmap();
    auto* content = new QWidget(body);
    content->setObjectName("quillfen_details_content");
    column_layout(content);
    body->layout()->addWidget(content);

    const std::optional<std::string> key = app_.selected_quillfen_key;
    // Null without a selection or for a key that is not in the list; both lead to the prompt.
    const QuillfenGame* row = key ? find_quillfen_game(*key) : nullptr;
    if (!row)
        fill_prompt(content);
    else
        fill_release(content, *key, *row);
    // A child created under a parent that is already visible stays hidden until it is shown.
    content->show();
}

void QuillfenView::fill_prompt(QWidget* content) {
    set_details_title("Select an official QUILLFEN Studios game");
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    auto* prompt = new RingedFrame(site("panel2"), site("line_soft"), 1, content);
    prompt->setObjectName("quillfen_prompt");
    // The 1 in each margin keeps the contents off the one pixel ring; the rest is padding.
    QVBoxLayout* inside = column_layout(prompt, 1 + sx(22), 1 + sy(18), 1 + sx(22), 1 + sy(18));
    inside->addWidget(text_label("Choose a game card above to view its official description, trailer, and available "
                                 "stores.",
                                 ui_font(12), site("muted"), prompt, sx(1120)));
    column->addSpacing(sy(2));
    column->addWidget(prompt);
    column->addSpacing(sy(6));
}

void QuillfenView::fill_release(QWidget* content, const std::string&, const QuillfenGame& row) {
    set_details_title(row.title);
    const std::string accent = app_.visual_color("accent");
    auto* column = static_cast<QVBoxLayout*>(content->layout());

    QLabel* badge = text_label(quillfen_badge(row), ui_font(10, true), accent, content);
    badge->setObjectName("quillfen_badge");
    column->addWidget(badge);
    column->addSpacing(sy(10));

    // Preview at the left, the overview taking the spare width.
    auto* features = new QWidget(content);
    auto* feature_row = new QHBoxLayout(features);
    feature_row->setContentsMargins(0, 0, 0, 0);
    feature_row->setSpacing(0);
    // Aligned to the top so that the preview keeps its own height beside a long overview.
    feature_row->addWidget(build_preview(features, row), 0, Qt::AlignTop);
    feature_row->addSpacing(sx(16));
    auto* overview = new RingedFrame(site("panel2"), site("line_soft"), 1, features);
    overview->setObjectName("quillfen_overview");
    QVBoxLayout* about = column_layout(overview, 1 + sx(22), 1 + sy(18), 1 + sx(22), 1 + sy(18));
    about->addWidget(text_label("ABOUT THE GAME", ui_font(10, true), accent, overview));
    about->addSpacing(sy(8));
    QLabel* overview_text = text_label(row.overview, ui_font(11), site("text"), overview, sx(820));
    overview_text->setObjectName("quillfen_overview_text");
    about->addWidget(overview_text);
    // Takes up the spare height, so a short text stays at the top when the preview is taller.
    about->addStretch(1);
    feature_row->addWidget(overview, 1);
    column->addWidget(features);
    column->addSpacing(sy(12));

    if (!row.sections.empty()) {
        column->addSpacing(sy(2));
        QLabel* heading = text_label("VR FEATURES", ui_font(11, true), accent, content);
        heading->setObjectName("quillfen_vr_features");
        column->addWidget(heading);
        column->addSpacing(sy(5));
        for (const auto& [title, body] : row.sections) {
            auto* panel = new RingedFrame(site("panel2"), site("line_soft"), 1, content);
            panel->setObjectName("quillfen_section");
            auto* grid = new QGridLayout(panel);
            grid->setContentsMargins(1, 1, 1, 1);
            grid->setSpacing(0);
            auto* bar = new QFrame(panel);
            fill_background(bar, accent);
            bar->setFixedWidth(sx(5));
            // Row 0, column 0, spanning two rows: the accent bar runs beside the heading and the
            // body text alike.
            grid->addWidget(bar, 0, 0, 2, 1);
            QLabel* head = text_label(title, ui_font(12, true), "#ffffff", panel);
            head->setContentsMargins(sx(17), sy(11), sx(17), sy(2));
            grid->addWidget(head, 0, 1);
            // The label's own margins on the next line use up width, so both sides are added to
            // the wrap: unscaled, 1480 + 34 = 1514.
            QLabel* text = text_label(body, ui_font(11), site("muted"), panel, sx(1480) + 2 * sx(17));
            text->setContentsMargins(sx(17), 0, sx(17), sy(11));
            grid->addWidget(text, 1, 1);
            grid->setColumnStretch(1, 1);
            column->addWidget(panel);
            column->addSpacing(sy(7));
        }
    }

    column->addSpacing(sy(5));
    column->addWidget(build_stores(content, row));
}

QWidget* QuillfenView::build_preview(QWidget* parent, const QuillfenGame& row) {
    const bool has_trailer = !row.trailer_url.empty();
    auto* frame = new RingedFrame("#080808", site("line_soft"), 2, parent);
    frame->setObjectName("quillfen_preview_frame");
    // Equal to the ring width, so the label and the caption do not cover the ring.
    QVBoxLayout* column = column_layout(frame, 2, 2, 2, 2);

    const QSize size = quillfen_preview_size();
    auto* label = new QLabel(frame);
    label->setObjectName("quillfen_preview");
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    fill_background(label, "#080808");
    const std::string path = row.preview.empty() ? std::string() : resource_path(row.preview);
    // There are three outcomes: the picture, a message that it could not be loaded, and a message
    // that it was not found. An empty preview name or an unavailable image library leads to the
    // last.
    if (image_library_available() && !path.empty() && is_file_at(path)) {
        QImage image;
        try {
            const QImage source = QImageReader(to_qs(path)).read();
            const qreal ratio = std::max<qreal>(1.0, label->devicePixelRatioF());
            if (ratio == 1.0) {
                image = make_quillfen_preview_image(source, size);
            } else {
                // Drawn at the screen's pixels, so the play button stays sharp.
                image = make_quillfen_preview_image(source, size * ratio);
                // At a ratio of 2 the image is 1120x630 pixels for a 560x315 label; the ratio set
                // here makes it display at the label's size.
                image.setDevicePixelRatio(ratio);
            }
        } catch (...) {
            image = QImage();
        }
        if (!image.isNull()) {
            quillfen_preview_photo = QPixmap::fromImage(image);
            label->setPixmap(quillfen_preview_photo);
        } else {
            label->setFont(ui_font(11));
            set_text_color(label, site("muted"));
            label->setText("Preview image could not be loaded.");
        }
    } else {
        label->setFont(ui_font(11));
        set_text_color(label, site("muted"));
        label->setText(to_qs("Preview image not found:\n" + row.preview));
    }
    column->addWidget(label);

    QLabel* caption = make_plain_label(
        has_trailer ? QString::fromUtf8("\u25B6  Watch the official trailer on YouTube") : QString("Official trailer preview"),
        ui_font(10, true), has_trailer ? "#ffffff" : site("muted"), frame);
    caption->setObjectName("quillfen_trailer_caption");
    fill_background(caption, "#0b0b0b");
    caption->setContentsMargins(sx(14), sy(9), sx(14), sy(9));
    column->addWidget(caption);

    if (has_trailer) {
        const std::string url = row.trailer_url;
        // The click handler runs after this call has returned, so it owns a copy of the release
        // and not a reference to row. It also captures this, so the view has to outlive the frame.
        const QuillfenGame copy = row;
        auto* reaction = new TrailerReaction(frame, [this, copy] { open_trailer(copy); }, app_.visual_color("accent"));
        // Mouse events go to whichever widget is under the pointer, so all three need the filter
        // and the cursor. Without a trailer none of them gets either.
        for (QWidget* w : {static_cast<QWidget*>(frame), static_cast<QWidget*>(label), static_cast<QWidget*>(caption)}) {
            w->setCursor(Qt::PointingHandCursor);
            w->installEventFilter(reaction);
        }
    }
    return frame;
}

void QuillfenView::open_trailer(const QuillfenGame& row) {
    platform::open_url(row.trailer_url);  // the browser is not waited for
    // By now the link has been handed over, so a failure to write the summary is noted and goes no
    // further.
    try {
        app_.activity_summary_var.set("Opened the official " + quillfen_card_title(row) + " trailer.");
    } catch (...) {
        note_ignored_failure();
    }
}

QWidget* QuillfenView::build_stores(QWidget* parent, const QuillfenGame& row) {
    auto* panel = new RingedFrame("#0d0d0d", site("line_soft"), 1, parent);
    panel->setObjectName("quillfen_stores");
    QVBoxLayout* column = column_layout(panel, 1 + sx(20), 1 + sy(16), 1 + sx(20), 1 + sy(16));
    column->addWidget(text_label("AVAILABLE STORES", ui_font(11, true), "#ffffff", panel));
    column->addSpacing(sy(3));
    column->addWidget(
        text_label("Choose your preferred storefront to view the official release.", ui_font(10), site("muted"), panel));
    column->addSpacing(sy(11));

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    const std::string btn = app_.visual_color("btn");
    const std::string btn_hover = app_.visual_color("btn_hover");
    const std::string accent = app_.visual_color("accent");
    const QFont font = ui_font(11, true);
    // The two-string arg() fills %1 and %2 together, then each later call fills the lowest number
    // left: %3 vertical padding, %4 horizontal padding, %5 hover colour. The calls must keep this
    // order.
    const QString sheet = QString("QPushButton { background-color: %1; color: #ffffff; border: 1px solid %2; "
                                  "padding: %3px %4px; }"
                                  "QPushButton:hover, QPushButton:pressed { background-color: %5; }")
                              .arg(to_qs(btn), to_qs(accent))
                              .arg(sy(12))
                              .arg(sx(28))
                              .arg(to_qs(btn_hover));
    bool first = true;
    for (const auto& [store, url] : quillfen_store_links(row)) {
        auto* button = new QPushButton(to_qs("Open " + store + " Store"), panel);
        button->setObjectName("quillfen_store_button");
        button->setFont(font);
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(sheet);
        // Room for 18 digits plus the sheet's left and right padding and its two 1 pixel borders;
        // with 8 pixel digits, unscaled, 144 + 56 + 2 = 202. A change to the sheet's padding
        // belongs here too.
        button->setMinimumWidth(18 * QFontMetrics(font).horizontalAdvance('0') + 2 * sx(28) + 2);
        // A plain copy for the click handler, which runs after the loop has ended; C++17 does not
        // let a lambda capture a structured binding such as url.
        const std::string address = url;
        connect(button, &QPushButton::clicked, this, [address] { platform::open_url(address); });
        if (!first) buttons->addSpacing(sx(10));
        buttons->addWidget(button);
        first = false;
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    column->addSpacing(sy(12));
    column->addWidget(text_label("Description adapted from the official Steam store page.", ui_font(9), site("soft"),
                                 panel));
    return panel;
}

}  // namespace hub
