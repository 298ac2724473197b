// The second catalog view: official VR releases of QUILLFEN Studios. The grid shows one
// QuillfenPosterCard per release, the filter row is hidden, and a details pane (badge,
// trailer preview, "ABOUT THE GAME", "VR FEATURES", store buttons) takes the place of the
// selected-game panel. The view installs nothing and stores nothing.
//
// QuillfenView is the controller the window owns (`WindowHost::quillfen`); the window's
// set_catalog_view, select_quillfen_game, refresh_quillfen_details, get_quillfen_game_keys
// and create_quillfen_card forward here. The details container (quillfen_details_inner,
// its title variable and quillfen_details_body) is built hidden by the selected-game panel
// beside its details_inner; this view fills the body and swaps the two.
#pragma once
#include <QFrame>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QPolygonF>
#include <QRect>
#include <QSize>
#include <string>
#include <vector>

#include "core/quillfen_games.h"
#include "ui/observable.h"
#include "ui/poster_card.h"

class QLabel;
class QPushButton;

namespace hub {

class WindowHost;

// ---------------------------------------------------------------- pure drawing

// 0.92 chosen, 0.8 hovered, 0.64 idle.
double quillfen_card_brightness(bool chosen, bool hovered);
// Alpha of the black shade over row y: int(28 + 180 * y / h).
int quillfen_card_shade_alpha(int y, int height);
// Cover-fit, centre-crop, brighten and shade an image for a card of `size` pixels.
QImage make_quillfen_card_image(const QImage& source, QSize size, double brightness);

// sx(560) wide, 16:9.
QSize quillfen_preview_size();
// Where the play button and the trailer caption stand on a preview of `size` pixels.
struct PreviewOverlay {
    QPoint center;
    int radius = 0;
    int outline_width = 0;
    QPolygon triangle;   // left top, tip, left bottom
    QRect caption;       // the rounded box
    QPoint caption_text; // top-left of "WATCH OFFICIAL TRAILER"
};
PreviewOverlay quillfen_preview_overlay(QSize size);
// Cover-fit and crop to `size`, darken by black of alpha 45, then draw the play button and
// the caption. A null source gives a null image.
QImage make_quillfen_preview_image(const QImage& source, QSize size);

// ---------------------------------------------------------------- widgets

// A frame filled with one colour inside a ring of `ring_width` pixels whose colour can change.
class RingedFrame : public QFrame {
public:
    RingedFrame(const std::string& background, const std::string& ring, int ring_width, QWidget* parent = nullptr);
    void set_ring_color(const std::string& ring);
    const std::string& ring_color() const { return ring_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string background_;
    std::string ring_;
    int ring_width_;
};

class QuillfenPosterCard : public CatalogCard {
public:
    // Builds the frame and its canvas and renders at once; the caller places the card.
    QuillfenPosterCard(QWidget* parent, WindowHost* app, std::string game_key);

    void render() override;
    void on_click();
    void on_enter();
    void on_leave();

    WindowHost* app;
    std::string game_key;
    QPixmap photo;  // the image drawn by the last render; null until one was drawn
    bool hovered = false;
    int card_width;
    int card_height;
    QWidget* canvas = nullptr;

    bool chosen() const;
    bool drew_photo() const { return drew_photo_; }

private:
    template <class> friend class CardCanvas;
    void paint(QPainter& p);
    QImage source_;          // the decoded card image, read once per card
    bool source_read_ = false;
    bool drew_photo_ = false;
};

// ---------------------------------------------------------------- controller

class QuillfenView : public QObject {
    Q_OBJECT
public:
    QuillfenView(QObject* parent, WindowHost& app);

    void set_catalog_view(const std::string& mode);
    void select_quillfen_game(const std::string& game_key);
    void refresh_quillfen_details();
    std::vector<std::string> get_quillfen_game_keys() const;
    CatalogCard* create_quillfen_card(QWidget* parent, const std::string& key);

    QPixmap quillfen_preview_photo;  // the preview shown now

private:
    QFrame* details_body() const;
    void set_details_title(const std::string& title);
    void fill_prompt(QWidget* content);
    void fill_release(QWidget* content, const std::string& key, const QuillfenGame& row);
    QWidget* build_preview(QWidget* parent, const QuillfenGame& row);
    QWidget* build_stores(QWidget* parent, const QuillfenGame& row);
    void open_trailer(const QuillfenGame& row);
    WindowHost& app_;
};

}  // namespace hub
