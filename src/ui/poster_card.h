// PosterCard: the catalog tile of one supported game. The poster is cropped to the
// card, darkened towards the bottom and overlaid with title, status, border and badges.
//
// A card keeps only its hover flag: selection, readiness, status text, the Ready or Not
// lock and the colour scheme are read from the window at every render, so whoever changes
// one of them calls render() on every card of the grid (`CardGrid::card_widgets`).
//
// Posters are decoded and scaled once per file and size (PosterImageCache): a hover or a
// redraw of the cards in view never reads a file again. A card asks for its poster only once
// it is painted, so cards never scrolled to cost no pixels, and the grid takes the posters
// back from cards scrolled out of view (a card painted again takes its poster in that paint).
#pragma once
#include <QEnterEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>

class QPainter;

namespace hub {

class WindowHost;
struct GameProfile;

// ---------------------------------------------------------------- pure maths

// Cover-fit of a poster onto a card: the size the image is scaled to (it covers the
// card, keeping its aspect ratio, truncated to whole pixels) and the centred card-sized
// box kept of the scaled image.
struct CoverFit {
    QSize scaled;
    QRect crop;
};
CoverFit cover_fit(QSize image, QSize card);

// 0.9 selected (hovered or not), 0.78 hovered, 0.62 idle.
double card_brightness(bool selected, bool hovered);
// Alpha of the black shade over row y: 35 at the top, rising linearly towards 220.
int card_shade_alpha(int y, int height);
// Brightness change and bottom shade applied to an already cropped poster (RGB32 result).
QImage shade_card_image(QImage cropped, double brightness);
// Brightness, then black at `row_alpha(y, height)` composited over each row.
QImage shade_image_rows(QImage image, double brightness, int (*row_alpha)(int y, int height));
// A poster file's bytes decoded at the size that covers the card, cropped to the card (as
// make_card_image crops, before shading); null when the bytes are no image.
QImage decode_card_image(const QByteArray& bytes, QSize card);
// Decode-free part of the pipeline: scale, crop, brighten and shade a decoded poster.
QImage make_card_image(const QImage& poster, QSize card, double brightness);

// The full path of a poster file of Assets/Cards in the resource folder.
std::string poster_path(const std::string& file_name);

// The games of the UEVR lane (in the registry), whose ready badge reads "UEVR READY".
bool is_uevr_card_game(const std::string& game_key);

// The boxes the card draws in, for a card of `card_width` x `card_height` at the current scale:
// the ready badge ("UEVR READY" when `uevr`, else "VR READY") at the top left, the selected
// badge at the top right, and the caption's title, wrapped and centred on its line.
QRect ready_badge_rect(bool uevr);
QRect selected_badge_rect(int card_width);
QRect card_title_rect(const QFontMetrics& metrics, int card_height, const QString& title);

// Everything a render draws, computed from the card's inputs.
struct PosterCardInputs {
    std::string game_key;
    bool locked = false;    // the Ready or Not reveal lock
    bool selected = false;  // selected_game_key equals game_key
    bool vr_ready = false;
    bool hovered = false;
    bool color_blind = false;
    std::string status_text{};  // get_game_status_text; ignored while locked
};
struct PosterCardLook {
    bool selected = false;
    bool vr_ready = false;
    std::string image;  // file name of the poster in Assets/Cards
    double brightness = 0.62;
    std::string border_color;
    int border_width = 2;
    std::string title;
    std::string status;
    std::string ready_label;  // "", "VR READY" or "UEVR READY"
    std::string ready_badge_color;     // "" when not ready
    std::string selected_badge_color;  // "" when not selected
};
PosterCardLook poster_card_look(const GameProfile& profile, const PosterCardInputs& in);

// ---------------------------------------------------------------- poster images

// Decoded, cover-fitted posters per (file, pixel size), and the shaded images per
// brightness. A file that is missing or not an image is remembered as such too, so the
// card draws its plain fill without looking again.
class PosterImageCache {
public:
    using ShadeKey = std::tuple<std::string, int, int, int>;  // brightness in thousandths
    static ShadeKey shade_key(const std::string& path, QSize pixel_size, double brightness);

    static PosterImageCache& instance();
    // The shaded poster in pixels of the screen (`ratio` of them per card unit), three bytes a
    // pixel: a poster is opaque, so a fourth would only hold padding. Null when the file is
    // missing or unreadable.
    QImage get(const std::string& path, QSize pixel_size, double brightness, qreal ratio = 1.0);
    // Forgets every shade not in `held`, and the bytes of every file none of them shows.
    void keep_only(const std::set<ShadeKey>& held);
    // How often a poster file was read (once while a card shows it).
    int decode_count() const { return decode_count_; }
    // The shades and files kept now.
    std::size_t shade_count() const { return shaded_.size(); }
    std::size_t file_count() const { return files_.size(); }
    void clear();

private:
    // Each file's bytes as read (a compressed poster is a seventh of its pixels): a shade not
    // made yet decodes them again, at the card's size, instead of keeping every card's pixels twice.
    std::map<std::string, QByteArray> files_;
    std::map<ShadeKey, QImage> shaded_;
    int decode_count_ = 0;
};

// ---------------------------------------------------------------- widgets

// What the grid's card_widgets holds: the poster cards of the first view and the cards of the
// second catalog view both redraw through render().
// The drawn surface of a catalog card: paints through the card and hands it the
// mouse (left press, enter, leave).
template <class Card>
class CardCanvas : public QWidget {
public:
    explicit CardCanvas(Card* card) : QWidget(card), card_(card) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        card_->paint(p);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) card_->on_click();
    }
    void enterEvent(QEnterEvent*) override { card_->on_enter(); }
    void leaveEvent(QEvent*) override { card_->on_leave(); }

private:
    Card* card_;
};

class CatalogCard : public QFrame {
public:
    using QFrame::QFrame;
    virtual void render() = 0;
};

class PosterCard : public CatalogCard {
public:
    // Builds the frame and its canvas and renders once; the caller places the card.
    PosterCard(QWidget* parent, WindowHost* app, std::string game_key);

    void render() override;
    void on_click();
    void on_enter();
    void on_leave();
    // Lets go of the poster (the card is out of view); the next paint takes it again.
    void drop_photo();
    // The cached shade the card shows, while it holds one.
    const std::optional<PosterImageCache::ShadeKey>& held_shade() const { return held_shade_; }

    WindowHost* app;
    std::string game_key;
    int card_width;
    int card_height;
    QWidget* canvas = nullptr;
    QImage photo;  // the poster drawn by the last render, shared with the cache; null until one was drawn (or painted)
    bool hovered = false;
    PosterCardLook look;  // what the last render drew

private:
    template <class> friend class CardCanvas;
    void paint(QPainter& p);
    void take_photo();
    bool drew_photo_ = false;  // this render found a poster (else the plain fill)
    bool painted_ = false;     // painted since it last held no poster: its poster is kept up to date
    std::optional<PosterImageCache::ShadeKey> held_shade_;
};

}  // namespace hub
