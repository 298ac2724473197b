// Fixture of the catalog and guided-mode tests: a whole main window in a private world
// (own data folders and resource folder, scale 1), built after the test wrote its state.
#pragma once
#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/json.h"
#include "ui/poster_card.h"
#include "widget_fixture.h"

namespace hub::test {

class HubAppTest : public WidgetTest {
protected:
    void TearDown() override {
        app.reset();
        PosterImageCache::instance().clear();
        WidgetTest::TearDown();
    }

    // The state file the window will read at start.
    void write_state(const Json& state) {
        std::filesystem::create_directories(hub_data_dir());
        std::ofstream(hub_data_dir() / STATE_FILE) << state.dump(2);
    }
    Json saved_state() const {
        std::ifstream in(hub_data_dir() / STATE_FILE);
        return Json::parse(in);
    }
    void write_poster(const std::string& file, int width = 380, int height = 570) {
        std::filesystem::create_directories(root() / "resources" / "Assets" / "Cards");
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(QColor("#808080"));
        img.save(QString::fromStdString((root() / "resources" / "Assets" / "Cards" / file).string()), "PNG");
    }
    HubApp& start() {
        app = std::make_unique<HubApp>();
        return *app;
    }

    std::unique_ptr<HubApp> app;
};

}  // namespace hub::test
