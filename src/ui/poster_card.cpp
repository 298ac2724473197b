/*
 * Turns a game's state and poster file into a painted card. render() reads the state from the
 * window, poster_card_look() turns it into a file name, brightness, colours and texts without
 * touching a widget, and paint() later draws that stored look. Pixels come from one shared
 * PosterImageCache, which keeps file bytes and shaded results in two maps without a lock, so calls
 * must stay on one thread. Until the first paint() a render() fetches no pixels; after it, each
 * render() refreshes them through take_photo(), and drop_photo() returns the card to the unpainted
 * state.
 */
#include "ui/poster_card.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "ui/window_host.h"
#include "core/app_paths.h"
#include "core/registry.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/scale.h"

namespace hub {

// ---------------------------------------------------------------- pure maths

CoverFit cover_fit(QSize image, QSize card) {
    // Sides below 1 count as 1, which keeps the divisions defined, and 64-bit products of two ints
    // cannot overflow. A 1000x900 image on a 190x285 card gives 285000 > 171000, so the height
    // fits: the scaled size is 316x285 and the crop starts at x = 63.
    const qint64 iw = std::max(1, image.width()), ih = std::max(1, image.height());
    const qint64 w = std::max(1, card.width()), h = std::max(1, card.height());
    // Whole-number forms of r > t, int(H * r) and int(W / r), so that exact ratios stay exact.
    QSize scaled = iw * h > w * ih ? QSize(int(h * iw / ih), int(h)) : QSize(int(w), int(w * ih / iw));
    // Rounding down never makes the scaled image smaller than the card, because the comparison
    // above puts the exact quotient at or over the card's side. The crop therefore lies inside the
    // scaled image.
    const int left = std::max(0, (scaled.width() - int(w)) / 2);
    const int top = std::max(0, (scaled.height() - int(h)) / 2);
    return {scaled, QRect(left, top, int(w), int(h))};
}

double card_brightness(bool selected, bool hovered) {
    if (selected) return 0.9;
    return hovered ? 0.78 : 0.62;
}

int card_shade_alpha(int y, int height) {
    // The last row stops just short of 220: on a 285 pixel card row 284 gives 35 + 184.35, cut to
    // 219.
    return int(35 + 185.0 * y / std::max(1, height));
}

QImage shade_card_image(QImage cropped, double brightness) {
    return shade_image_rows(std::move(cropped), brightness, &card_shade_alpha);
}

QImage shade_image_rows(QImage image, double brightness, int (*row_alpha)(int y, int height)) {
    // Shaded in place when the caller handed its image over: no second copy of the pixels.
    QImage out = std::move(image);
    if (out.format() != QImage::Format_RGB32) out.convertTo(QImage::Format_RGB32);
    const int h = out.height();
    for (int y = 0; y < h; ++y) {
        // Black of alpha a over a colour c leaves c * (1 - a / 255), so brightness and shade fold
        // into one factor per row. With brightness 0.62 and alpha 35 it is about 0.535, and a
        // channel of 200 becomes 106.
        const double keep = brightness * (1.0 - row_alpha(y, h) / 255.0);
        // scanLine() first copies pixels that are still shared, so a caller that kept its own
        // QImage sees no change.
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(int(qRed(c) * keep), 0, 255), std::clamp(int(qGreen(c) * keep), 0, 255),
                          std::clamp(int(qBlue(c) * keep), 0, 255));
        }
    }
    return out;
}

namespace {
QImage crop_to_card(const QImage& poster, QSize card) {
    const CoverFit fit = cover_fit(poster.size(), card);
    const QImage scaled = poster.convertToFormat(QImage::Format_RGB32)
                              .scaled(fit.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.copy(fit.crop);
}
}  // namespace

QImage decode_card_image(const QByteArray& bytes, QSize card) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    // The reader opens the buffer itself. The buffer is declared first so that it outlives the
    // reader.
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (!full.isValid()) {
        const QImage poster = reader.read();  // a format that cannot tell its size first
        return poster.isNull() ? QImage() : crop_to_card(poster, card);
    }
    // Decoded straight at the scaled size (a JPEG decoder skips the detail it would drop).
    const CoverFit fit = cover_fit(full, card);
    reader.setScaledSize(fit.scaled);
    QImage scaled = reader.read();
    if (scaled.isNull()) return {};
    if (scaled.format() != QImage::Format_RGB32) scaled.convertTo(QImage::Format_RGB32);
    return fit.crop == scaled.rect() ? scaled : scaled.copy(fit.crop);  // a poster of the card's shape needs no crop
}

QImage make_card_image(const QImage& poster, QSize card, double brightness) {
    if (poster.isNull()) return {};
    return shade_card_image(crop_to_card(poster, card), brightness);
}

std::string poster_path(const std::string& file_name) {
    return resource_path(std::string("Assets\\Cards\\") + file_name);
}

bool is_uevr_card_game(const std::string& game_key) {
    return get_game_profile(game_key).lane_type == LANE_UEVR_CHIHUAHUA;
}

PosterCardLook poster_card_look(const GameProfile& profile, const PosterCardInputs& in) {
    // Locking clears selected and vr_ready first, so the later choices can test the look alone.
    // Hover is not cleared: a locked card under the mouse still brightens to 0.78 and gets the
    // accent border.
    PosterCardLook look;
    look.selected = !in.locked && in.selected;
    look.vr_ready = !in.locked && in.vr_ready;
    if (in.locked)
        look.image = READY_OR_NOT_MYSTERY_CARD;
    else if (look.vr_ready && !profile.ready_card.empty())
        look.image = profile.ready_card;
    else
        look.image = profile.card;
    look.brightness = card_brightness(look.selected, in.hovered);
    // Readiness beats selection for the border colour, and either one gives the wide border. A
    // card that is both has the success colour on the border and on both badges.
    if (look.vr_ready)
        look.border_color = visual_color("success", in.color_blind);
    else if (look.selected || in.hovered)
        look.border_color = visual_color("accent", in.color_blind);
    else
        look.border_color = SITE_COLORS().at("line");
    look.border_width = look.selected || look.vr_ready ? 4 : 2;
    look.status = in.locked ? READY_OR_NOT_MYSTERY_STATUS : in.status_text;
    look.title = in.locked ? std::string(READY_OR_NOT_MYSTERY_TITLE) : profile.display_card_title();
    if (look.vr_ready) {
        look.ready_label = is_uevr_card_game(in.game_key) ? "UEVR READY" : "VR READY";
        look.ready_badge_color = visual_color("success", in.color_blind);
    }
    if (look.selected) look.selected_badge_color = visual_color(look.vr_ready ? "success" : "accent", in.color_blind);
    return look;
}

QRect ready_badge_rect(bool uevr) {
    // QRect takes both corner points as inside the box, so (1, 1) is taken off to make the far
    // corner exclusive. Unscaled, the short badge runs from (12, 12) to (85, 37), which is 74 by
    // 26 pixels.
    return QRect(QPoint(sx(12), sy(12)), QPoint(uevr ? sx(100) : sx(86), sy(38)) - QPoint(1, 1));
}

QRect selected_badge_rect(int card_width) {
    return QRect(QPoint(card_width - sx(80), sy(12)), QPoint(card_width - sx(12), sy(38)) - QPoint(1, 1));
}

QRect card_title_rect(const QFontMetrics& metrics, int card_height, const QString& title) {
    // These numbers repeat the ones paint() uses for the title, so both places must change
    // together, and the metrics must be those of the title's font. The 100000 merely leaves the
    // height unbounded.
    const int wrap = sx(165), y = card_height - sy(72);
    const QRect box = metrics.boundingRect(QRect(0, 0, wrap, 100000), Qt::TextWordWrap, title);
    return QRect(sx(14), y - box.height() / 2, wrap, box.height());
}

// ---------------------------------------------------------------- poster images

PosterImageCache& PosterImageCache::instance() {
    static PosterImageCache cache;
    return cache;
}

PosterImageCache::ShadeKey PosterImageCache::shade_key(const std::string& path, QSize pixel_size, double brightness) {
    return {path, pixel_size.width(), pixel_size.height(), int(std::lround(brightness * 1000))};
}

// Shades go first, because a file's bytes stay exactly when one of its shades has stayed. An empty
// set empties both maps but, unlike clear(), leaves the read count alone.
void PosterImageCache::keep_only(const std::set<ShadeKey>& held) {
    std::set<std::string> shown;
    for (auto it = shaded_.begin(); it != shaded_.end();) {
        if (held.count(it->first)) {
            shown.insert(std::get<0>(it->first));
            ++it;
        } else {
            it = shaded_.erase(it);
        }
    }
    for (auto it = files_.begin(); it != files_.end();) it = shown.count(it->first) ? std::next(it) : files_.erase(it);
}

void PosterImageCache::clear() {
    files_.clear();
    shaded_.clear();
    decode_count_ = 0;
}

QImage PosterImageCache::get(const std::string& path, QSize pixel_size, double brightness, qreal ratio) {
    const ShadeKey key = shade_key(path, pixel_size, brightness);
    // A stored null image is a hit too, and a hit keeps the pixel ratio it was first given.
    if (auto it = shaded_.find(key); it != shaded_.end()) return it->second;

    auto file = files_.find(path);
    if (file == files_.end()) {
        ++decode_count_;
        QFile f(QString::fromStdString(path));
        // A file that cannot be opened is stored as empty bytes, so another size or brightness of
        // it does not go back to the disk.
        file = files_.emplace(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()).first;
    }
    QImage cropped = decode_card_image(file->second, pixel_size);
    QImage shaded;
    if (!cropped.isNull()) {
        shaded = shade_card_image(std::move(cropped), brightness).convertToFormat(QImage::Format_RGB888);
        // Set here, not on the card's copy: changing a shared image's ratio copies its pixels.
        shaded.setDevicePixelRatio(ratio);
    }
    shaded_.emplace(key, shaded);
    return shaded;
}

// ---------------------------------------------------------------- widgets

PosterCard::PosterCard(QWidget* parent, WindowHost* app_, std::string key)
    : CatalogCard(parent), app(app_), game_key(std::move(key)), card_width(sx(190)), card_height(sy(285)) {
    setFrameShape(QFrame::NoFrame);
    setFixedSize(card_width, card_height);
    // The canvas has to exist before render(), which calls update() on it. That first render()
    // loads no poster, since painted_ is still false.
    canvas = new CardCanvas<PosterCard>(this);
    canvas->setGeometry(0, 0, card_width, card_height);
    canvas->setCursor(Qt::ArrowCursor);
    hovered = false;
    render();
}

void PosterCard::on_click() { app->select_game(game_key); }

void PosterCard::on_enter() {
    hovered = true;
    render();
}

void PosterCard::on_leave() {
    hovered = false;
    render();
}

void PosterCard::render() {
    PosterCardInputs in;
    in.game_key = game_key;
    in.locked = app->is_game_locked_for_ui(game_key);
    in.selected = app->selected_game_key && *app->selected_game_key == game_key;
    in.vr_ready = !in.locked && app->is_game_vr_ready(game_key);
    in.hovered = hovered;
    in.color_blind = app->is_color_blind();
    if (!in.locked) in.status_text = app->get_game_status_text(game_key);
    look = poster_card_look(get_game_profile(game_key), in);
    if (painted_) take_photo();
    canvas->update();
}

// The shaded poster of the current look. A card takes its first one when it is first
// painted, so cards scrolled out of sight hold no pixels.
void PosterCard::take_photo() {
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    // Physical pixels, rounded to nearest: at a ratio of 1.5 a 190x285 card needs 285x428.
    const QSize pixels(int(std::lround(card_width * ratio)), int(std::lround(card_height * ratio)));
    const std::string path = poster_path(look.image);
    const QImage image = PosterImageCache::instance().get(path, pixels, look.brightness, ratio);
    if (!image.isNull()) photo = image;
    // Also a missing file's: the cache keeps knowing it is missing while the card is in view.
    held_shade_ = PosterImageCache::shade_key(path, pixels, look.brightness);
    // On a failed fetch photo keeps the earlier poster, but this flag makes paint() use the plain
    // fill.
    drew_photo_ = !image.isNull();
}

void PosterCard::drop_photo() {
    photo = QImage();
    held_shade_.reset();
    drew_photo_ = false;
    // With this cleared, renders leave the pixels alone until the next paint(). The cache still
    // holds its share until keep_only() or clear() drops it.
    painted_ = false;
}

namespace {
// Wrapped text whose left edge is at x and whose block is centred on y.
void draw_text_left_middle(QPainter& p, int x, int y, int wrap, const QString& text) {
    const QRect box = p.fontMetrics().boundingRect(QRect(0, 0, wrap, 100000), Qt::TextWordWrap, text);
    p.drawText(QRect(x, y - box.height() / 2, wrap, box.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
}

void draw_text_centred(QPainter& p, int cx, int cy, const QString& text) {
    const QFontMetrics fm = p.fontMetrics();
    const int w = fm.horizontalAdvance(text);
    p.drawText(QRect(cx - w / 2 - 2, cy - fm.height() / 2, w + 4, fm.height()), Qt::AlignCenter, text);
}
}  // namespace

void PosterCard::paint(QPainter& p) {
    // The flag is set before the fetch, and take_photo() does not call update(), so this cannot
    // start a round of repaints.
    if (!painted_) {
        painted_ = true;
        take_photo();
    }
    const int W = card_width, H = card_height;
    p.setRenderHint(QPainter::TextAntialiasing);
    if (drew_photo_)
        p.drawImage(0, 0, photo);
    else
        p.fillRect(QRect(0, 0, W, H), to_qcolor(SITE_COLORS().at("panel")));

    // The outline is centred on the rectangle from (2, 2) to (W - 2, H - 2).
    QPen pen(to_qcolor(look.border_color));
    // Half the pen lies on each side of that rectangle: width 4 covers the span from 0 to 4 pixels
    // in from the edge, width 2 the span from 1 to 3.
    pen.setWidth(look.border_width);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, W - 4, H - 4));

    p.setPen(QColor("#ffffff"));
    p.setFont(ui_font(16, true));
    draw_text_left_middle(p, sx(14), H - sy(72), sx(165), QString::fromStdString(look.title));
    p.setPen(to_qcolor(SITE_COLORS().at("muted")));
    p.setFont(ui_font(9));
    draw_text_left_middle(p, sx(14), H - sy(26), sx(165), QString::fromStdString(look.status));

    p.setFont(ui_font(8, true));
    if (!look.ready_label.empty()) {
        // This text must match the label set in poster_card_look(), since it picks the box width
        // and the text's middle: (12 + 100) / 2 = 56 or (12 + 86) / 2 = 49.
        const bool uevr = look.ready_label == "UEVR READY";
        p.fillRect(ready_badge_rect(uevr), to_qcolor(look.ready_badge_color));
        p.setPen(QColor("#ffffff"));
        draw_text_centred(p, uevr ? sx(56) : sx(49), sy(25), QString::fromStdString(look.ready_label));
    }
    if (!look.selected_badge_color.empty()) {
        p.fillRect(selected_badge_rect(W), to_qcolor(look.selected_badge_color));
        p.setPen(QColor("#ffffff"));
        draw_text_centred(p, W - sx(46), sy(25), "SELECTED");
    }
}

}  // namespace hub
