// Fixture of the drawn-widget tests: a private resource folder, scale 1 and the
// smooth drawing path, all restored afterwards.
#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <string>

#include "core/app_paths.h"
#include "support/temp_env.h"
#include "ui/scale.h"
#include "ui/widgets/drawing.h"

namespace hub::test {

class WidgetTest : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        resources_ = root() / "resources";
        std::filesystem::create_directories(resources_);
        set_resource_dir(resources_.string());
        set_ui_scale(1.0);
        set_image_library_available(true);
    }
    void TearDown() override {
        set_image_library_available(true);
        set_ui_scale(1.0);
        set_resource_dir("");
        HubTest::TearDown();
    }

    // A white disc on black, the form of the hub's icon files.
    void write_icon(const std::string& name, int size = 64) {
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(size / 4, size / 4, size / 2, size / 2));
        p.end();
        ASSERT_TRUE(img.save(QString::fromStdString((resources_ / name).string()), "PNG"));
    }

    std::filesystem::path resources_;
};

// True when two colours differ by at most `tol` in every channel.
inline bool near_color(QColor a, QColor b, int tol = 6) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

}  // namespace hub::test
