/*
 * Checks how a header image is sized, found and loaded, and how wheel deltas become scroll units.
 * The sizing and wheel tests are pure tables of input and expected result. The file tests share a
 * fixture that points the resource directory at a temporary root, write real PNG files there, and
 * switch the image library off to reach the path where nothing can be loaded.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "core/app_paths.h"
#include "support/temp_env.h"
#include "ui/page_layout.h"
#include "ui/widgets/drawing.h"

namespace hub {
namespace {

TEST(HeaderFit, FitsTheBoxAndNeverEnlarges) {
    struct Case {
        QSize image;
        QSize shown;
    };
    // The box is 980 x 140 and the smaller of the two ratios wins: 2000 x 100 scales by 980/2000,
    // giving 49 rows. An empty image gives an empty size instead of being raised to 1.
    const Case cases[] = {
        {{1960, 280}, {980, 140}},  // twice the box
        {{400, 100}, {400, 100}},   // smaller: unscaled
        {{980, 140}, {980, 140}},
        {{2000, 100}, {980, 49}},   // width bound
        {{700, 700}, {140, 140}},   // height bound
        {{5000, 1}, {980, 1}},      // truncation, never below 1
        {{1, 5000}, {1, 140}},
        {{1961, 280}, {980, 139}},  // 280 * 980/1961 = 139.93 truncates
        {{0, 100}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_header_size(c.image), c.shown) << c.image.width() << "x" << c.image.height();
}

TEST(WheelRuleUnits, MinusDeltaOver120TruncatedTowardZero) {
    const std::pair<int, int> cases[] = {{-120, 1}, {240, -2}, {120, -1}, {-360, 3}, {119, 0},
                                         {-119, 0}, {0, 0},    {-239, 1}, {250, -2}};
    for (const auto& [delta, units] : cases) EXPECT_EQ(wheel_scroll_units(delta), units) << delta;
}

class HeaderFileTest : public test::HubTest {
protected:
    // The base set-up runs first because root() is used here; TearDown goes the other way, so the
    // global settings are reset before the base cleans up.
    void SetUp() override {
        HubTest::SetUp();
        set_resource_dir(root().string());
        set_image_library_available(true);
    }
    void TearDown() override {
        set_image_library_available(true);
        set_resource_dir("");
        HubTest::TearDown();
    }
    void write(const char* name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor("#d61f26"));
        ASSERT_TRUE(image.save(QString::fromStdString((root() / name).string()), "PNG"));
    }
};

TEST_F(HeaderFileTest, ColourBlindHeaderOnlyWhenItExists) {
    const auto name = [](bool cb) { return std::filesystem::path(header_image_path(cb)).filename().string(); };
    EXPECT_EQ(name(false), "header.png");  // named even when missing
    EXPECT_EQ(name(true), "header.png");
    write("header-cb.png", {10, 10});
    EXPECT_EQ(name(true), "header-cb.png");
    EXPECT_EQ(name(false), "header.png");
}

TEST_F(HeaderFileTest, LoadsFittedOrGivesNothing) {
    const std::string path = (root() / "header.png").string();
    EXPECT_TRUE(load_header_image(path).isNull());  // missing
    write("header.png", {1960, 280});
    EXPECT_EQ(load_header_image(path).size(), QSize(980, 140));
    set_image_library_available(false);
    EXPECT_TRUE(load_header_image(path).isNull());
    set_image_library_available(true);

    // The path exists again but holds no PNG data, so this reaches the decoding failure, not the
    // missing-file case above.
    std::filesystem::remove(path);
    { std::ofstream(path) << "not a png"; }
    EXPECT_TRUE(load_header_image(path).isNull());
}

}  // namespace
}  // namespace hub
