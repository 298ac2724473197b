/*
 * Drives the release view of the hub window with real widgets and checks what the user would see.
 * The fixture builds a fresh app for each view test and turns on recording of launches, so opened
 * pages can be compared as a list. Tests switch the view, choose a release, then look widgets up
 * by object name in the details pane or by key in the card grid. Those lookups are repeated after
 * each selection or repopulation, since both may rebuild the widgets. The last two tests need no
 * window and check the rules of the release rows and their artwork.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../../tools/artwork/card_table.h"
#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/json_file.h"
#include "core/quillfen_games.h"
#include "platform/platform.h"
#include "ui/card_grid.h"
#include "ui/colors.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/quillfen_view.h"
#include "ui/styles.h"
#include "ui/welcome.h"
#include "support_gui/start_up_notices.h"
#include "widget_fixture.h"

namespace hub {
namespace {

// A missing label yields a visible marker, so a failed lookup shows up as a readable mismatch
// instead of a null dereference.
std::string text_of(const QLabel* label) { return label ? label->text().toStdString() : std::string("<none>"); }

// Counts the selections a view switch might make behind the user's back.
class CountingApp : public HubApp {
public:
    int select_calls = 0;
    // Counts first and then forwards, so the app behaves as usual. Because the method is virtual,
    // calls made from inside HubApp are counted as well.
    void select_game(const std::string& key) override {
        ++select_calls;
        HubApp::select_game(key);
    }
};

class QuillfenViewTest : public test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // Both start-up notices already closed, so nothing pops up over the view.
        test::mark_start_up_notices_closed(hub_data_dir());
        app = std::make_unique<CountingApp>();
        // Started last and stopped first: TearDown undoes these steps in reverse, so the app is
        // destroyed while the base fixture is still set up.
        platform::start_recording_for_testing();
    }
    void TearDown() override {
        platform::stop_recording_for_testing();
        app.reset();
        WidgetTest::TearDown();
    }

    // Writes a single-colour image, replacing a file already there, and encodes it as PNG whatever
    // the extension says. The assertion leaves only this helper; the calling test carries on after
    // a failure.
    void write_image(const std::string& resource, int width, int height, QColor color = QColor("#a0a0a0")) {
        const auto path = std::filesystem::path(resource_path(resource));
        std::filesystem::create_directories(path.parent_path());
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(QString::fromStdString(path.string()), "PNG"));
    }
    // Throws std::out_of_range when the grid has no card for the key, and returns null when the
    // card is of another type. A null result therefore means a card of the first view stands under
    // that key.
    QuillfenPosterCard* card(const std::string& key) {
        return dynamic_cast<QuillfenPosterCard*>(app->cards->card_widgets().at(key));
    }
    // Searches the details body by object name and widget type, at any depth. The default type
    // suits text_of; pass QWidget for containers. Returns null when the body or the child is
    // absent, which some tests expect.
    template <class W = QLabel>
    W* details(const char* name) {
        return app->panel->quillfen_details_body ? app->panel->quillfen_details_body->findChild<W*>(name)
                                                    : nullptr;
    }
    // Orders the buttons by their x position, because findChildren says nothing about how they are
    // laid out. The body must already exist, so switch to the release view before calling.
    std::vector<QPushButton*> store_buttons() {
        auto found = app->panel->quillfen_details_body->findChildren<QPushButton*>("quillfen_store_button");
        std::vector<QPushButton*> buttons(found.begin(), found.end());
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        return buttons;
    }
    // Sends only a press, with no release, so the target has to react to the press itself.
    // sendEvent delivers synchronously and does not take ownership, which is why the event can
    // live on the stack and the effects can be checked straight after.
    static void click(QWidget* w) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }

    std::unique_ptr<CountingApp> app;
};

TEST_F(QuillfenViewTest, SecondViewShowsTheReleasesAndRemembersTheGame) {
    CardGrid& grid = *app->cards;
    // Set directly instead of through select_game, so the test starts from a chosen game without
    // running a selection.
    app->selected_game_key = "RE2";
    app->set_catalog_view("quillfen");

    EXPECT_EQ(app->catalog_view_mode, "quillfen");
    EXPECT_EQ(app->vr_hub_selected_game_before_quillfen, "RE2");
    EXPECT_FALSE(app->selected_game_key);
    EXPECT_EQ(grid.catalog_header_title_var.str(), "Official QUILLFEN Studios Releases");
    EXPECT_TRUE(grid.game_filter_row->isHidden());
    EXPECT_EQ(style_name_of(grid.vr_hub_view_button), "Ghost.TButton");
    EXPECT_EQ(style_name_of(grid.quillfen_view_button), "Accent.TButton");

    const std::vector<std::string> keys = app->get_quillfen_game_keys();
    EXPECT_EQ(keys, sorted_quillfen_keys(QUILLFEN_GAMES()));
    // Equal counts together with a poster card for each key leave no room for a leftover card of
    // the first view.
    ASSERT_EQ(app->cards->card_widgets().size(), keys.size());
    for (const std::string& key : keys) EXPECT_NE(card(key), nullptr) << key;

    ASSERT_TRUE(app->panel->quillfen_details_inner);
    EXPECT_FALSE(app->panel->quillfen_details_inner->isHidden());
    EXPECT_TRUE(app->panel->details_inner->isHidden());  // the panel gives way
    EXPECT_EQ(app->panel->quillfen_details_title_var.str(), "Select an official QUILLFEN Studios game");
    // The prompt is a container, so it is looked up as a QWidget and its text is read from the
    // label inside.
    auto* prompt = details<QWidget>("quillfen_prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(text_of(prompt->findChild<QLabel*>()),
              "Choose a game card above to view its official description, trailer, and available stores.");

    // The button of the view already shown changes nothing, not even the cards.
    const auto before = app->cards->card_widgets();
    app->set_catalog_view("quillfen");
    // The map holds widget pointers, so equality means the same card objects are still in place,
    // not merely the same keys.
    EXPECT_EQ(app->cards->card_widgets(), before);
}

TEST_F(QuillfenViewTest, LeavingRestoresTheGameOnlyWhenItsCardIsShown) {
    // The filter and the detection decide whether RE2 has a card to return to. With all games
    // shown it returns even when undetected; with only installed games shown it returns when a
    // path is known and is dropped otherwise.
    const struct {
        const char* filter;
        bool detected;
        bool restored;
    } cases[] = {
        {CARD_FILTER_LABEL_ALL, false, true},
        {CARD_FILTER_LABEL_INSTALLED, true, true},
        {CARD_FILTER_LABEL_INSTALLED, false, false},
    };
    // A popup here would be a fault: fail and close it instead of waiting.
    QTimer guard;
    // A modal popup would run its own event loop inside the call under test and block it. The
    // timer still fires in that nested loop, so it can record the failure and close the popup.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a popup opened: " << modal->windowTitle().toStdString();
            modal->close();
        }
    });
    guard.start(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.detected ? ", detected" : ""));
        app->set_catalog_view("vr_hub");
        app->card_filter_mode_var.set(c.filter);
        app->detected_paths.set("RE2", c.detected ? std::optional<std::string>("C:\\Games\\RE2") : std::nullopt);
        // Brings the cards in line with the filter and path just set, before the switch away. In
        // the third case this leaves RE2 without a card.
        app->populate_cards();
        app->selected_game_key = "RE2";
        app->set_catalog_view("quillfen");
        app->select_quillfen_game("LANTERNFALL");
        // Taken after the release is chosen, so the comparison below covers only the switch back.
        const int selections = app->select_calls;

        app->set_catalog_view("elsewhere");  // anything but "quillfen" is the first view
        EXPECT_EQ(app->catalog_view_mode, "vr_hub");
        EXPECT_FALSE(app->selected_quillfen_key);
        EXPECT_EQ(app->selected_game_key == std::optional<std::string>("RE2"), c.restored);
        EXPECT_EQ(app->select_calls, selections);  // not selected (and detected) again
        EXPECT_EQ(app->cards->catalog_header_title_var.str(), "Supported Games");
        EXPECT_FALSE(app->cards->game_filter_row->isHidden());
        EXPECT_EQ(style_name_of(app->cards->vr_hub_view_button), "Accent.TButton");
        EXPECT_TRUE(app->panel->quillfen_details_inner->isHidden());
        EXPECT_FALSE(app->panel->details_inner->isHidden());
        EXPECT_EQ(app->cards->card_widgets().count("LANTERNFALL"), 0u);
    }
}

TEST_F(QuillfenViewTest, ChoosingAReleaseFillsTheDetailsPane) {
    app->set_catalog_view("quillfen");
    // An unknown key is ignored and leaves nothing selected.
    app->select_quillfen_game("NOT_A_RELEASE");
    EXPECT_FALSE(app->selected_quillfen_key);

    app->select_quillfen_game("LANTERNFALL");
    app->select_quillfen_game("LANTERNFALL");  // a second click keeps it chosen
    EXPECT_EQ(app->selected_quillfen_key, "LANTERNFALL");
    // Exactly one card may be marked as chosen, so the others are checked for the opposite state
    // too.
    for (const auto& [key, w] : app->cards->card_widgets()) EXPECT_EQ(card(key)->chosen(), key == "LANTERNFALL") << key;

    const QuillfenGame& lantern = QUILLFEN_GAMES().at("LANTERNFALL");
    EXPECT_EQ(app->panel->quillfen_details_title_var.str(), lantern.title);
    EXPECT_EQ(text_of(details("quillfen_badge")), "OFFICIAL QUILLFEN STUDIOS RELEASE");
    EXPECT_EQ(text_of(details("quillfen_overview_text")), lantern.overview);
    EXPECT_NE(details("quillfen_vr_features"), nullptr);
    // Each section of the row becomes one widget of this name, so the counts must agree.
    EXPECT_EQ(int(app->panel->quillfen_details_body->findChildren<QWidget*>("quillfen_section").size()),
              int(lantern.sections.size()));
    EXPECT_EQ(text_of(details("quillfen_trailer_caption")), "\u25B6  Watch the official trailer on YouTube");

    // A row without trailer or sections; its stores lack Steam, so Meta stands first.
    app->select_quillfen_game("IRONBELL_DEPTHS");
    // Null here also proves that the features block of the previous release was removed, not just
    // left empty.
    EXPECT_EQ(details("quillfen_vr_features"), nullptr);
    EXPECT_EQ(text_of(details("quillfen_trailer_caption")), "Official trailer preview");
    std::vector<std::string> names;
    for (QPushButton* b : store_buttons()) names.push_back(b->text().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Open Meta Store", "Open PlayStation Store"}));
}

TEST_F(QuillfenViewTest, StoreButtonsAndTheTrailerOpenTheirPages) {
    app->set_catalog_view("quillfen");
    app->select_quillfen_game("LANTERNFALL");
    const QuillfenGame& lantern = QUILLFEN_GAMES().at("LANTERNFALL");
    // The buttons are clicked from left to right, so the recorded order below also checks their
    // placement.
    for (QPushButton* b : store_buttons()) b->click();
    click(details("quillfen_preview"));
    click(details("quillfen_trailer_caption"));

    std::vector<std::string> opened;
    for (const auto& r : platform::recorded_launches()) {
        EXPECT_EQ(r.kind, "url");
        opened.push_back(r.target);
    }
    // Five launches are expected: three stores, then the trailer twice, because the picture and
    // its caption each open it.
    EXPECT_EQ(opened, (std::vector<std::string>{lantern.stores.at("Steam"), lantern.stores.at("Meta"),
                                                lantern.stores.at("PlayStation"), lantern.trailer_url,
                                                lantern.trailer_url}));
    EXPECT_EQ(app->activity_summary_var.str(), "Opened the official Lanternfall trailer.");

    // Without a trailer address the preview reacts to nothing.
    app->select_quillfen_game("IRONBELL_DEPTHS");
    click(details("quillfen_preview"));
    // The count stays at five, so the press on this preview launched nothing.
    EXPECT_EQ(platform::recorded_launches().size(), opened.size());
}

TEST_F(QuillfenViewTest, PreviewShowsTheImageWithItsPlayButtonOrSaysWhy) {
    const QuillfenGame& row = QUILLFEN_GAMES().at("LANTERNFALL");
    const QSize size = quillfen_preview_size();
    // This is a 16:9 area: 560 * 9 / 16 = 315. The 1280 x 720 image written below has the same
    // shape, so it can fill the area without bars or cropping.
    EXPECT_EQ(size, QSize(560, 315));
    app->set_catalog_view("quillfen");

    app->select_quillfen_game("LANTERNFALL");
    EXPECT_EQ(text_of(details("quillfen_preview")), "Preview image not found:\n" + row.preview);
    // The label keeps its full size even when it holds only a message.
    EXPECT_EQ(details("quillfen_preview")->size(), size);

    {
        const auto path = std::filesystem::path(resource_path(row.preview));
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the next selection reads them.
        std::ofstream(path) << "not an image";
    }
    // Choosing the same release again must look at the file anew; the rest of this test depends on
    // that.
    app->select_quillfen_game("LANTERNFALL");
    EXPECT_EQ(text_of(details("quillfen_preview")), "Preview image could not be loaded.");

    write_image(row.preview, 1280, 720, QColor("#3060a0"));
    // With the library off, even a valid image gives the "not found" message. It has to be
    // switched on again before the drawing can be checked.
    set_image_library_available(false);
    app->select_quillfen_game("LANTERNFALL");
    EXPECT_EQ(text_of(details("quillfen_preview")), "Preview image not found:\n" + row.preview);

    set_image_library_available(true);
    app->select_quillfen_game("LANTERNFALL");
    const QImage shown = details("quillfen_preview")->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), size);
    // The sample points come from the same geometry as the drawing: one lies 6 pixels inside the
    // top edge of the disc, above the triangle, and one at the centre.
    const PreviewOverlay o = quillfen_preview_overlay(size);
    // Red disc around a white triangle, on the darkened image.
    EXPECT_TRUE(test::near_color(shown.pixelColor(o.center.x(), o.center.y() - o.radius + 6), QColor(198, 18, 24), 30));
    EXPECT_TRUE(test::near_color(shown.pixelColor(o.center), Qt::white, 10));
    // The top right corner lies clear of the disc. darker(121) divides the colour's value by 1.21,
    // so the blue part falls from 160 to about 132.
    EXPECT_TRUE(test::near_color(shown.pixelColor(size.width() - 10, 10), QColor("#3060a0").darker(121), 12));
}

TEST_F(QuillfenViewTest, CardDrawsItsImageOrAPlainPanel) {
    app->set_catalog_view("quillfen");
    QuillfenPosterCard* plain = card("SKYWRIGHT");
    EXPECT_FALSE(plain->drew_photo());
    EXPECT_TRUE(test::near_color(plain->canvas->grab().toImage().pixelColor(95, 60), QColor(SITE_COLORS().at("panel2").c_str()), 2));

    // Plain white makes each sampled pixel a direct measure of the dimming and shade applied to
    // it.
    write_image(QUILLFEN_GAMES().at("SKYWRIGHT").card_candidates.front(), 380, 570, QColor("#ffffff"));
    app->populate_cards();
    // Fetched again because populate_cards may have replaced the widget behind the earlier
    // pointer.
    QuillfenPosterCard* drawn = card("SKYWRIGHT");
    ASSERT_TRUE(drawn->drew_photo());
    // Idle at 0.64 and under the shade that deepens downwards.
    const QImage idle = drawn->canvas->grab().toImage();
    EXPECT_GT(idle.pixelColor(95, 20).red(), idle.pixelColor(95, 150).red());
    // At y = 20 the shade is 28 + 180 * 20 / 285, about 40.6 of 255. White at 0.64 is 163.2, and
    // 84 percent of that is about 137. At y = 150 the same sum gives about 85.
    EXPECT_NEAR(idle.pixelColor(95, 20).red(), int(255 * 0.64 * (1 - (28 + 180.0 * 20 / 285) / 255)), 3);
    app->select_quillfen_game("SKYWRIGHT");
    // A chosen card is drawn brighter than an idle one; the idle picture was copied before the
    // selection.
    EXPECT_GT(card("SKYWRIGHT")->canvas->grab().toImage().pixelColor(95, 20).red(), idle.pixelColor(95, 20).red());
}

TEST(QuillfenGames, RulesOfTheRows) {
    test::TempDir dir;
    set_resource_dir(dir.str());
    std::filesystem::create_directories(dir.path() / "Assets" / "Cards" / "QFEN");
    // The content is not an image, as the choice of a card file depends only on the file being
    // there. The rows spell the path with backslashes, so the lookup must cope with either
    // separator.
    std::ofstream(dir.path() / "Assets" / "Cards" / "QFEN" / "b.jpg") << "x";
    QuillfenGame row;
    EXPECT_EQ(get_quillfen_card_asset(row), "");
    // The first candidate that exists wins, here b.jpg. When none exists, as in the next case, the
    // first one listed is returned, and a row without candidates gives an empty result.
    row.card_candidates = {"Assets\\Cards\\QFEN\\a.jpg", "Assets\\Cards\\QFEN\\b.jpg"};
    EXPECT_EQ(get_quillfen_card_asset(row), "Assets\\Cards\\QFEN\\b.jpg");
    row.card_candidates = {"Assets\\Cards\\QFEN\\a.jpg", "Assets\\Cards\\QFEN\\c.jpg"};
    EXPECT_EQ(get_quillfen_card_asset(row), "Assets\\Cards\\QFEN\\a.jpg");
    set_resource_dir("");

    // Meta drops out for its blank address and Itch because it is not among the stores offered.
    // Steam comes before PlayStation although the map would order them the other way.
    row.stores = {{"PlayStation", "https://ps.example/"}, {"Meta", ""}, {"Steam", "https://steam.example/"},
                  {"Itch", "https://itch.example/"}};
    EXPECT_EQ(quillfen_store_links(row),
              (std::vector<std::pair<std::string, std::string>>{{"Steam", "https://steam.example/"},
                                                                {"PlayStation", "https://ps.example/"}}));

    std::map<std::string, QuillfenGame> rows;
    // Titles compare without regard to case: a plain byte comparison would put "Beta" before
    // "alpha".
    rows["B"].title = "alpha";
    rows["A"].title = "Beta";
    rows["C"].title = "";  // sorts by its key
    EXPECT_EQ(sorted_quillfen_keys(rows), (std::vector<std::string>{"B", "A", "C"}));
}

// Every release's image files are drawn by the artwork tool.
TEST(QuillfenGames, ArtworkToolDrawsEveryCardAndPreview) {
    // Brings the tool's file names into the form the rows use, with the same root and backslashes,
    // so that plain string lookup works.
    const auto resource = [](const char* file) {
        std::string path = std::string("Assets\\Cards\\") + file;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    };
    std::set<std::string> cards, previews;
    for (const auto& spec : artwork::QUILLFEN_CARDS) cards.insert(resource(spec.file));
    for (const auto& spec : artwork::QUILLFEN_PREVIEWS) previews.insert(resource(spec.file));
    for (const auto& [key, row] : QUILLFEN_GAMES()) {
        // One drawn candidate is enough for a card, whereas the single preview path must match
        // exactly.
        const bool has_card = std::any_of(row.card_candidates.begin(), row.card_candidates.end(),
                                          [&](const std::string& c) { return cards.count(c) > 0; });
        EXPECT_TRUE(has_card) << key;
        EXPECT_EQ(previews.count(row.preview), 1u) << key;
        // rfind with position 0 only tries the start of the string, so this is a prefix test.
        EXPECT_EQ(row.preview.rfind(QUILLFEN_CARD_ROOT, 0), 0u) << key;
    }
}

}  // namespace
}  // namespace hub
