// hub-artwork OUT_DIR: draws the hub's artwork and writes it into a resource folder:
//   OUT_DIR/QV-icon.ico, OUT_DIR/header.png, OUT_DIR/header-cb.png,
//   OUT_DIR/<button icons>.png and OUT_DIR/Assets/Cards/<poster>.jpg
// Runs without a display (QT_QPA_PLATFORM=offscreen); exits non-zero when a file
// cannot be written or does not read back.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QSaveFile>
#include <cstdio>

#include "artwork.h"
#include "ico_file.h"

using namespace hub::artwork;

namespace {

int failures = 0;

void fail(const QString& what) {
    std::fprintf(stderr, "hub-artwork: %s\n", qPrintable(what));
    ++failures;
}

void save_image(const QImage& img, const QString& path, const char* format, int quality = -1) {
    if (!img.save(path, format, quality)) fail("cannot write " + path);
}

void save_ico(const QString& path) {
    QList<QImage> frames;
    const QImage master = draw_app_icon(256);
    for (int size : {256, 128, 64, 48, 32, 24, 16})
        frames.append(size == 256 ? master : draw_app_icon(size));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(build_ico(frames)) < 0 || !file.commit()) {
        fail("cannot write " + path);
        return;
    }
    QImageReader reader(path);
    if (reader.imageCount() != frames.size() || reader.read().isNull())
        fail(path + " does not read back as an icon: " + reader.errorString());
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hub-artwork OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString cards = out.filePath("Assets/Cards");
    if (!QDir().mkpath(cards)) {
        std::fprintf(stderr, "hub-artwork: cannot create %s\n", qPrintable(cards));
        return 1;
    }

    save_ico(out.filePath("QV-icon.ico"));
    // Twice the header box (980 x 140), so it is drawn down, never up.
    save_image(draw_header(normal_scheme(), 1960, 280), out.filePath("header.png"), "PNG");
    save_image(draw_header(color_blind_scheme(), 1960, 280), out.filePath("header-cb.png"), "PNG");

    const struct {
        const char* file;
        Glyph glyph;
    } icons[] = {
        {"refresh-icon.png", Glyph::Refresh}, {"download.png", Glyph::Download}, {"detect.png", Glyph::Detect},
        {"install.png", Glyph::Install},      {"shortcut.png", Glyph::Shortcut}, {"donate.png", Glyph::Donate},
    };
    // 256 px covers the largest drawn icon (28 px x 4 supersampling x scale 2).
    for (const auto& icon : icons) save_image(draw_glyph(icon.glyph, 256), out.filePath(icon.file), "PNG");

    // Posters at twice the card's 190 x 285.
    for (const CardSpec& spec : CARDS)
        save_image(draw_card(spec, 380, 570), QDir(cards).filePath(spec.file), "JPG", 90);

    if (failures) return 1;
    std::printf("hub-artwork: wrote %d files into %s\n", int(std::size(icons) + std::size(CARDS) + 3),
                qPrintable(out.absolutePath()));
    return 0;
}
