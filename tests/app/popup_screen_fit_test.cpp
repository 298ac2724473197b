// Popups on a small screen: the RE full uninstall's confirmation with many of the player's
// files stays within a 1280x720 screen, its list scrolls under the wheel and names the files
// sorted and relative to the game folder; a message that needs a scroll bar keeps the whole
// popup on the screen at 100 % and 150 %.
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>

#include "lanes/re/upscaler_install.h"
#include "support/zip_builder.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/popup_host.h"
#include "support_gui/settle.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/popups.h"
#include "ui/scale.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

class PopupScreenFitTest : public test::LaneHostTest {
protected:
    void TearDown() override {
        set_popup_screen_area_for_testing(std::nullopt);
        test::LaneHostTest::TearDown();
    }
};

// Eight of the player's scripts with long names beside the upscaler the hub installed.
TEST_F(PopupScreenFitTest, TheReFullUninstallConfirmationKeepsItsButtonsOnA720LineScreen) {
    const fs::path dlss = root() / "program" / "Payload" / "RE-Games" / "DLSS";
    test::write_file(dlss / "nvngx_dlss.dll", "CARRIED-DLSS");
    test::write_file(dlss / "MLPerfPlugin.dll", "CARRIED-MLPERF");
    test::SteamWorld steam(root() / "world");
    const auto lib = steam.add_library("Games");
    steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
    const fs::path game = steam.install(lib, "883710", "RESIDENT EVIL 2  BIOHAZARD RE2", {"re2.exe"});
    use_steam(steam);
    acknowledge_settings({"RE2"});
    test::ZipBuilder()
        .file("dinput8.dll", "UPSCALER-LOADER")
        .file("reframework/plugins/upscaler.dll", "PLUGIN")
        .file("openvr_api.dll", "PKG-OPENVR")
        .file("openxr_loader.dll", "PKG-OPENXR")
        .write(root() / "RE2.zip");
    install_upscaler_renderer("RE2", path_utf8(game), path_utf8(root() / "RE2.zip"), "OpenVR");
    std::vector<std::string> scripts;
    for (const char* name : {"zz_last", "camera", "Alpha", "hud", "motion", "beta", "weapons", "quality"}) {
        const std::string rel = std::string("reframework/autorun/") + name +
                                "_a_script_of_the_players_own_with_a_long_descriptive_name_for_the_vr_mod.lua";
        test::write_file(game / rel, "-- the player's");
        scripts.push_back(path_utf8(to_path(rel).make_preferred()));
    }
    std::sort(scripts.begin(), scripts.end(),
              [](const std::string& a, const std::string& b) { return ascii_lower(a) < ascii_lower(b); });

    const QRect screen(0, 0, 1280, 720);
    set_popup_screen_area_for_testing(screen);
    window_lanes = {"RE2"};
    open_window();
    app->resize(1280, 720);
    test::wait_until_settled(*app);
    app->select_game("RE2");
    test::wait_until_settled(*app);

    std::string message;
    QRect frame;
    std::vector<QRect> buttons;
    int scrolled = 0;
    test::on_next_popup([&](QDialog* d) {
        message = test::popup_message(d);
        frame = d->frameGeometry();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            buttons.push_back(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
        // The wheel scrolls the list (over the text, the scroll area's viewport gets the wheel
        // the text does not take).
        if (auto* body = d->findChild<QScrollArea*>(POPUP_BODY_OBJECT_NAME)) {
            const QPointF at(10, 10);
            QWheelEvent wheel(at, body->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(body->viewport(), &wheel);
            scrolled = body->verticalScrollBar()->value();
        }
        test::press(d, false);  // Cancel
    });
    app->on_flow_button("full_uninstall");
    ASSERT_TRUE(test::wait_until([&] { return !message.empty(); }));
    test::wait_until_settled(*app);

    // Listed once each, sorted, relative to the game folder.
    std::size_t at = 0;
    for (const std::string& rel : scripts) {
        const std::size_t found = message.find("\n" + rel + "\n", at);
        ASSERT_NE(found, std::string::npos) << rel << "\n" << message;
        at = found + 1;
    }
    EXPECT_EQ(message.find(path_utf8(game)), std::string::npos) << message;

    EXPECT_LE(frame.height(), screen.height());
    ASSERT_EQ(buttons.size(), 3u);
    for (const QRect& b : buttons) EXPECT_TRUE(screen.contains(b)) << b.x() << "," << b.y() << " " << b.height();
    EXPECT_GT(scrolled, 0);
}

// A message long enough to scroll, in each form, on the screens a player has: every edge and
// button within the screen's available area, and the scroll bar beside the text, not over it.
// The main window stands at its least size, past the edge of a small screen as the hub's does.
// (Where Qt scales the screen its area is in logical pixels and UI_SCALE is 1; where it does not,
// UI_SCALE takes the density.)
class PopupScreenFitTableTest : public test::PopupHostTest {
protected:
    void TearDown() override {
        set_popup_screen_area_for_testing(std::nullopt);
        set_ui_scale(1.0);
        test::PopupHostTest::TearDown();
    }
};

TEST_F(PopupScreenFitTableTest, AMessageThatScrollsKeepsTheWholePopupOnTheScreen) {
    const std::string lead = "The Hub will remove the VR mod from this game and put back the files that stood there "
                             "before its first install. These files changed or were added since, so they are yours "
                             "and stay where they are:";
    std::string plain = lead;
    std::string bold = "**Full Mod Uninstall.** " + lead;
    for (int i = 0; i < 60; ++i) {
        const std::string line = "\nreframework/autorun/script_number_" + std::to_string(i) + "_of_the_players_own.lua";
        plain += line;
        bold += line;
    }
    const struct {
        const char* what;
        QRect area;  // the available geometry, in the pixels Qt lays out in
        double ui_scale;
    } screens[] = {
        {"1280x720 at 100 %", QRect(0, 0, 1280, 672), 1.0},
        {"1280x720 at 150 %", QRect(0, 0, 853, 432), 1.0},
        {"1920x1080 at 150 %", QRect(0, 0, 1280, 672), 1.0},
        {"1280x720 at 150 % unscaled by Qt", QRect(0, 0, 1280, 648), 1.5},
        {"1920x1080 at 150 % unscaled by Qt", QRect(0, 0, 1920, 1008), 1.5},
    };
    const struct {
        const char* what;
        const std::string& message;
    } messages[] = {{"plain", plain}, {"with bold stretches", bold}};
    for (const auto& screen : screens)
        for (const auto& m : messages) {
            SCOPED_TRACE(std::string(screen.what) + ", " + m.what);
            set_ui_scale(screen.ui_scale);
            set_popup_screen_area_for_testing(screen.area);
            host.main.setGeometry(screen.area.x(), screen.area.y(), std::max(screen.area.width(), sx(1080)),
                                  std::max(screen.area.height(), sy(680)));
            QRect frame;
            std::vector<QRect> buttons;
            int scroll_range = 0, viewport_width = 0, text_width = 0;
            test::on_next_popup([&](QDialog* d) {
                frame = d->frameGeometry();
                for (QPushButton* b : test::popup_buttons(d))
                    buttons.push_back(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
                if (auto* body = d->findChild<QScrollArea*>(POPUP_BODY_OBJECT_NAME)) {
                    scroll_range = body->verticalScrollBar()->maximum();
                    viewport_width = body->viewport()->width();
                    text_width = body->widget()->minimumSizeHint().width();
                }
                test::press(d, false);
            });
            host.show_hub_popup("Full Mod Uninstall", m.message, "confirm",
                                {{"Keep Listed Files", true, "Accent.TButton", true},
                                 {"Remove All", "all", DANGER_BUTTON_STYLE},
                                 {"Cancel", false}});
            EXPECT_GT(scroll_range, 0) << "the message does not scroll";
            EXPECT_GE(viewport_width, text_width) << "the scroll bar covers the text";
            EXPECT_TRUE(screen.area.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            ASSERT_EQ(buttons.size(), 3u);
            for (const QRect& b : buttons)
                EXPECT_TRUE(screen.area.contains(b)) << b.x() << "," << b.y() << " " << b.width() << "x" << b.height();
        }
}

TEST(ListedGamePaths, RelativeToTheGameFolderAndSorted) {
    const std::string root = path_utf8(fs::path("/games/RE2"));
    const auto in = [&](const char* rel) { return path_utf8(fs::path("/games/RE2") / rel); };
    EXPECT_EQ(listed_game_paths(root, {in("reframework/b.lua"), in("Backup/openvr_api.dll"), in("a.txt"),
                                       path_utf8(fs::path("/elsewhere/x.txt"))}),
              (std::vector<std::string>{path_utf8(fs::path("/elsewhere/x.txt")), "a.txt",
                                        path_utf8(fs::path("Backup/openvr_api.dll")),
                                        path_utf8(fs::path("reframework/b.lua"))}));
    // Without a game folder the paths stay as given, sorted.
    EXPECT_EQ(listed_game_paths("", {"b", "A"}), (std::vector<std::string>{"A", "b"}));
}

}  // namespace
}  // namespace hub
