#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QScrollBar>
#include <QSize>
#include <QWindow>
#include <gtest/gtest.h>

#include "core/registry.h"
#include "hub_app_fixture.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/wait_until.h"
#include "ui/card_grid.h"
#include "ui/fonts.h"
#include "ui/page_layout.h"
#include "ui/poster_card.h"
#include "ui/scale.h"
#include "../../tools/artwork/card_table.h"

namespace hub {
namespace {

TEST(PosterCardMaths, CoverFitScalesToCoverAndCropsTheCentre) {
    struct Case {
        QSize image;
        QSize scaled;
        QRect crop;
    } cases[] = {
        {{1000, 1000}, {285, 285}, QRect(47, 0, 190, 285)},  // wide: columns 47 to 237
        {{190, 400}, {190, 400}, QRect(0, 57, 190, 285)},    // tall: rows 57 to 342
        {{380, 570}, {190, 285}, QRect(0, 0, 190, 285)},     // the card's own ratio
        {{1920, 1080}, {506, 285}, QRect(158, 0, 190, 285)},
    };
    for (const Case& c : cases) {
        const CoverFit fit = cover_fit(c.image, QSize(190, 285));
        EXPECT_EQ(fit.scaled, c.scaled) << c.image.width() << "x" << c.image.height();
        EXPECT_EQ(fit.crop, c.crop) << c.image.width() << "x" << c.image.height();
    }
}

// The badges at the top corners cover neither the poster's own title nor the caption the card
// draws, whatever the card's size.
TEST(PosterCardMaths, BadgesStayClearOfBothTitlesAtEveryCardSize) {
    const QSize poster(380, 570);  // as the artwork tool draws them
    for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        set_ui_scale(scale);
        const int W = sx(190), H = sy(285);
        const QRect badges[] = {ready_badge_rect(true), ready_badge_rect(false), selected_badge_rect(W)};
        const CoverFit fit = cover_fit(poster, QSize(W, H));
        const double k = double(fit.scaled.width()) / poster.width();
        const artwork::TitleBox& t = artwork::POSTER_TITLE_BOX;
        const QRect poster_title = QRectF(t.left * poster.width() * k - fit.crop.left(),
                                          t.top * poster.height() * k - fit.crop.top(), t.width * poster.width() * k,
                                          t.height * poster.height() * k)
                                       .toAlignedRect();
        const QFontMetrics caption_font(ui_font(16, true));
        for (const QRect& badge : badges) {
            EXPECT_FALSE(badge.intersects(poster_title)) << "scale " << scale;
            for (const auto& card : artwork::CARDS) {
                const QRect caption = card_title_rect(caption_font, H, QString::fromUtf8(card.title));
                EXPECT_FALSE(badge.intersects(caption)) << card.title << " at scale " << scale;
                EXPECT_GT(caption.top(), poster_title.bottom()) << card.title << " at scale " << scale;
            }
        }
    }
    set_ui_scale(1.0);
}

// Decoding at the card's size keeps the part of the poster the full decode keeps: a poster
// of four coloured quarters shows the same colours at the same places of the card.
TEST(PosterCardMaths, ReducedDecodeShowsThePartTheFullDecodeShows) {
    const QSize card(190, 285);
    for (const QSize size : {QSize(380, 570), QSize(1000, 1000), QSize(190, 400), QSize(1920, 1080), QSize(95, 142)}) {
        for (const char* format : {"JPG", "PNG"}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " + format);
            QImage poster(size, QImage::Format_RGB32);
            const int w = size.width(), h = size.height();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    poster.setPixel(x, y, y < h / 2 ? (x < w / 2 ? 0xffd02020 : 0xff20d020)
                                                    : (x < w / 2 ? 0xff2020d0 : 0xffe0e0e0));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(poster.save(&buffer, format, 95));
            const QImage full = make_card_image(QImage::fromData(bytes), card, 1.0);
            const QImage reduced = shade_card_image(decode_card_image(bytes, card), 1.0);
            ASSERT_EQ(reduced.size(), card);
            // Away from the quarters' edges, where the two scalings blend differently.
            for (const QPoint at : {QPoint(20, 20), QPoint(170, 20), QPoint(20, 265), QPoint(170, 265), QPoint(60, 100)}) {
                const QRgb a = full.pixel(at), b = reduced.pixel(at);
                EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)),
                          24)
                    << at.x() << "," << at.y();
            }
        }
    }
    EXPECT_TRUE(decode_card_image(QByteArray("not an image"), card).isNull());
    EXPECT_TRUE(decode_card_image(QByteArray(), card).isNull());
}

TEST(PosterCardMaths, ShadeDarkensTowardsTheBottom) {
    EXPECT_EQ(card_shade_alpha(0, 285), 35);
    EXPECT_EQ(card_shade_alpha(284, 285), 219);
    QImage white(4, 100, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage shaded = shade_card_image(white, 0.62);
    // 255 * 0.62 * (1 - 35/255) at the top; the bottom row keeps about 14 %.
    EXPECT_EQ(qRed(shaded.pixel(0, 0)), int(255 * 0.62 * (1 - 35 / 255.0)));
    EXPECT_LT(qRed(shaded.pixel(0, 99)), qRed(shaded.pixel(0, 50)));
    // The caller's own image is not shaded with it (a cached poster is shaded again later).
    EXPECT_EQ(white.pixel(0, 0), QColor(Qt::white).rgb());
    EXPECT_EQ(white.pixel(3, 99), QColor(Qt::white).rgb());
}

TEST(PosterCardLook, StatesGiveBrightnessBorderAndBadges) {
    const GameProfile& sh2 = get_game_profile("SH2");
    struct Case {
        const char* name;
        bool selected, ready, hovered, color_blind;
        double brightness;
        const char* border;
        int width;
        const char* ready_label;
        const char* selected_badge;
    } cases[] = {
        {"idle", false, false, false, false, 0.62, "#3a3a3a", 2, "", ""},
        {"hovered", false, false, true, false, 0.78, "#d61f26", 2, "", ""},
        {"selected", true, false, false, false, 0.9, "#d61f26", 4, "", "#d61f26"},
        {"selected hovered", true, false, true, false, 0.9, "#d61f26", 4, "", "#d61f26"},
        {"ready", false, true, false, false, 0.62, "#1f6f36", 4, "UEVR READY", ""},
        {"ready hovered", false, true, true, false, 0.78, "#1f6f36", 4, "UEVR READY", ""},
        {"ready selected", true, true, false, false, 0.9, "#1f6f36", 4, "UEVR READY", "#1f6f36"},
        {"colour-blind hovered", false, false, true, true, 0.78, "#2d7ff9", 2, "", ""},
        {"colour-blind ready selected", true, true, false, true, 0.9, "#b88700", 4, "UEVR READY", "#b88700"},
        {"colour-blind idle", false, false, false, true, 0.62, "#3a3a3a", 2, "", ""},
    };
    for (const Case& c : cases) {
        PosterCardInputs in{.game_key = "SH2", .selected = c.selected, .vr_ready = c.ready, .hovered = c.hovered,
                            .color_blind = c.color_blind, .status_text = "UEVR Ready"};
        const PosterCardLook look = poster_card_look(sh2, in);
        EXPECT_DOUBLE_EQ(look.brightness, c.brightness) << c.name;
        EXPECT_EQ(look.border_color, c.border) << c.name;
        EXPECT_EQ(look.border_width, c.width) << c.name;
        EXPECT_EQ(look.ready_label, c.ready_label) << c.name;
        EXPECT_EQ(look.selected_badge_color, c.selected_badge) << c.name;
        EXPECT_EQ(look.title, "Silent Hill 2 Remake") << c.name;
    }
}

TEST(PosterCardLook, ImagesAndTitlesPerGame) {
    const GameProfile& ron = get_game_profile("RON");
    EXPECT_EQ(poster_card_look(ron, {.game_key = "RON"}).image, "RoN-a.jpg");
    const PosterCardLook ready = poster_card_look(ron, {.game_key = "RON", .vr_ready = true});
    EXPECT_EQ(ready.image, "RoN-b.jpg");
    EXPECT_EQ(ready.ready_label, "VR READY");
    EXPECT_EQ(poster_card_look(get_game_profile("RE2"), {.game_key = "RE2", .vr_ready = true}).image, "RE2.jpg");

    // The locked card: mystery texts and image, never selected or ready.
    const PosterCardLook locked =
        poster_card_look(ron, {.game_key = "RON", .locked = true, .selected = true, .vr_ready = true});
    EXPECT_EQ(locked.image, READY_OR_NOT_MYSTERY_CARD);
    EXPECT_EQ(locked.title, "Mystery Game");
    EXPECT_EQ(locked.status, "Unlocks Jun 11 \u2022 10AM PT / 6PM UK");
    EXPECT_EQ(locked.border_color, "#3a3a3a");
    EXPECT_EQ(locked.border_width, 2);
    EXPECT_TRUE(locked.ready_label.empty());
    EXPECT_TRUE(locked.selected_badge_color.empty());
}

using PosterCardWidget = test::HubAppTest;

TEST_F(PosterCardWidget, HoverRedrawsWithoutReadingThePosterAgain) {
    write_poster("SH2.jpg");
    HubApp& hub = start();
    ASSERT_TRUE(hub.cards->card_widgets().count("SH2"));
    auto* card = static_cast<PosterCard*>(hub.cards->card_widgets().at("SH2"));
    card->grab();  // a card takes its poster when first painted
    const int decoded = PosterImageCache::instance().decode_count();
    EXPECT_FALSE(card->photo.isNull());

    for (int i = 0; i < 3; ++i) {
        card->on_enter();
        EXPECT_DOUBLE_EQ(card->look.brightness, 0.78);
        EXPECT_EQ(card->look.border_color, "#d61f26");
        card->on_leave();
        EXPECT_DOUBLE_EQ(card->look.brightness, 0.62);
        EXPECT_EQ(card->look.border_color, "#3a3a3a");
    }
    hub.populate_cards();  // a rebuild makes new cards from the kept images
    EXPECT_EQ(PosterImageCache::instance().decode_count(), decoded);
}

TEST_F(PosterCardWidget, OnlyPaintedCardsHoldTheirPoster) {
    write_poster("SH2.jpg");
    write_poster("RE2.jpg");
    HubApp& hub = start();  // the window is not shown: no card is painted
    auto* painted = static_cast<PosterCard*>(hub.cards->card_widgets().at("SH2"));
    auto* unseen = static_cast<PosterCard*>(hub.cards->card_widgets().at("RE2"));
    painted->grab();
    EXPECT_FALSE(painted->photo.isNull());
    EXPECT_TRUE(unseen->photo.isNull());
    unseen->on_enter();  // a redraw of a card not painted yet takes no poster either
    EXPECT_TRUE(unseen->photo.isNull());
    EXPECT_FALSE(unseen->grab().isNull());
    EXPECT_FALSE(unseen->photo.isNull());
}

// In the shown window only the cards in view hold posters: none is painted squeezed into a grid
// not laid out yet, a card scrolled to has its poster once the paint that shows it is done, and
// the cards scrolled away give theirs back, in the cache too.
TEST_F(PosterCardWidget, ShownWindowGivesPostersOnlyToCardsInView) {
    for (const std::string& key : game_keys()) write_poster(get_game_profile(key).card);
    write_state({{"guided_mode_enabled", false}});  // the page stays at its top
    test::mark_start_up_notices_closed(hub_data_dir());
    HubApp& hub = start();
    // The width the grid was laid out for before the window was shown: no reflow follows.
    hub.setWindowState(Qt::WindowNoState);
    hub.resize(1280, 780);
    const int columns = hub.cards->columns();
    hub.show();
    ASSERT_TRUE(test::wait_until([&] { return hub.windowHandle() && hub.windowHandle()->isExposed(); }));
    ASSERT_EQ(hub.cards->columns(), columns);
    std::vector<PosterCard*> cards;
    for (const auto& entry : hub.cards->card_widgets()) cards.push_back(static_cast<PosterCard*>(entry.second));
    const auto in_view = [](const PosterCard* card) { return !card->canvas->visibleRegion().isEmpty(); };
    const auto count_in_view = [&] { return int(std::count_if(cards.begin(), cards.end(), in_view)); };
    const auto every_card_in_view_holds_its_poster = [&] {
        return std::all_of(cards.begin(), cards.end(), [&](const PosterCard* c) { return !in_view(c) || !c->photo.isNull(); });
    };
    ASSERT_TRUE(test::wait_until(every_card_in_view_holds_its_poster));
    test::pump(200);  // a reflow would have come by now
    ASSERT_EQ(hub.cards->card_widgets().size(), cards.size());
    ASSERT_EQ(hub.cards->card_widgets().begin()->second, cards.front()) << "the grid was rebuilt";
    QScrollBar* bar = hub.main_canvas->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int first_view = count_in_view();
    ASSERT_GT(first_view, 0);
    ASSERT_LT(first_view, int(cards.size()));
    EXPECT_EQ(PosterImageCache::instance().decode_count(), first_view) << "only the cards in view were painted";
    for (const PosterCard* card : cards) EXPECT_EQ(card->photo.isNull(), !in_view(card)) << card->game_key;

    struct Step {
        const char* name;
        int scroll;
    } steps[] = {{"to the foot", bar->maximum()}, {"back to the top", 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        bar->setValue(step.scroll);
        EXPECT_TRUE(hub.cards->poster_drop_timer());
        // Painted before the posters out of view are dropped: the cards come into view with theirs.
        QApplication::sendPostedEvents();
        EXPECT_TRUE(every_card_in_view_holds_its_poster());
        ASSERT_TRUE(test::wait_until([&] { return !hub.cards->poster_drop_timer(); }));
        for (const PosterCard* card : cards) EXPECT_EQ(card->photo.isNull(), !in_view(card)) << card->game_key;
        EXPECT_EQ(PosterImageCache::instance().shade_count(), std::size_t(count_in_view()));
        EXPECT_EQ(PosterImageCache::instance().file_count(), std::size_t(count_in_view()));
    }
}

// What the cache hands out is what it keeps (a card's copy shares the pixels, whatever the screen's
// pixel ratio), and it keeps the bytes of a file as long as one of its shades is held.
TEST_F(PosterCardWidget, CacheSharesItsShadesAndKeepsTheFilesOfHeldOnes) {
    write_poster("SH2.jpg");
    write_poster("RE2.jpg");
    PosterImageCache& cache = PosterImageCache::instance();
    const std::string sh2 = poster_path("SH2.jpg"), re2 = poster_path("RE2.jpg");
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QSize pixels(int(190 * ratio), int(285 * ratio));
        const QImage first = cache.get(sh2, pixels, 0.62, ratio);
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.size(), pixels);
        EXPECT_DOUBLE_EQ(first.devicePixelRatio(), ratio);
        QImage card_copy = cache.get(sh2, pixels, 0.62, ratio);
        card_copy.setDevicePixelRatio(ratio);  // as a painter would take it: no copy of the pixels
        EXPECT_EQ(card_copy.constBits(), first.constBits());
        // Three bytes a pixel hold the very shade the full-width pixels would.
        QFile file(QString::fromStdString(sh2));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QImage full = shade_card_image(decode_card_image(file.readAll(), pixels), 0.62);
        for (const QPoint at : {QPoint(0, 0), QPoint(pixels.width() / 2, pixels.height() / 2),
                                QPoint(pixels.width() - 1, pixels.height() - 1)})
            EXPECT_EQ(first.pixel(at), full.pixel(at));
    }
    cache.clear();

    const QSize card(190, 285);
    cache.get(sh2, card, 0.62);
    cache.get(sh2, card, 0.78);
    cache.get(re2, card, 0.62);
    ASSERT_EQ(cache.decode_count(), 2);
    cache.keep_only({PosterImageCache::shade_key(sh2, card, 0.78)});
    EXPECT_EQ(cache.shade_count(), 1u);
    EXPECT_EQ(cache.file_count(), 1u);
    cache.get(sh2, card, 0.9);  // a new shade of a held poster: from the kept bytes
    EXPECT_EQ(cache.decode_count(), 2);
    cache.get(re2, card, 0.62);  // one no card held any more is read again
    EXPECT_EQ(cache.decode_count(), 3);
    cache.keep_only({});
    EXPECT_EQ(cache.shade_count(), 0u);
    EXPECT_EQ(cache.file_count(), 0u);
}

TEST_F(PosterCardWidget, MissingOrBrokenPosterDrawsThePlainFill) {
    std::filesystem::create_directories(root() / "resources" / "Assets" / "Cards");
    std::ofstream(root() / "resources" / "Assets" / "Cards" / "RE2.jpg") << "not an image";
    HubApp& hub = start();
    for (const char* key : {"RE2", "RE3"}) {  // unreadable, missing
        auto* card = static_cast<PosterCard*>(hub.cards->card_widgets().at(key));
        EXPECT_TRUE(card->photo.isNull()) << key;
        EXPECT_EQ(card->grab().toImage().pixelColor(card->card_width / 2, card->card_height / 4),
                  QColor("#111111"))
            << key;
    }
}

}  // namespace
}  // namespace hub
