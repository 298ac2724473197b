/*
 * Serialises a list of images into one in-memory ICO. Each image is first encoded to a blob,
 * because the directory written ahead of the pixel data must state every blob's size and offset.
 * Integers go through helpers that emit little-endian bytes whatever the host's byte order.
 */
#include "ico_file.h"

#include <QBuffer>
#include <QtEndian>

namespace hub::artwork {
namespace {

void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray png_bytes(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// BITMAPINFOHEADER, bottom-up BGRA rows, then the 1-bit AND mask (set where transparent).
QByteArray dib_bytes(const QImage& src) {
    // Gives four bytes per pixel with unpremultiplied colour, which the QRgb casts below rely on.
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width();
    const int h = img.height();
    // Mask rows are padded to 4 bytes: w = 48 gives (79 / 32) * 4 = 8, though 6 bytes hold the
    // bits.
    const int mask_stride = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(h * 2));  // colour rows plus mask rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    put32(out, quint32(w * h * 4 + mask_stride * h));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
            out.append(char(qAlpha(line[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(mask_stride, '\0');
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // The leftmost pixel is the high bit, so x = 10 sets 0x20 in byte 1. Partly transparent
        // pixels stay clear.
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

}  // namespace

QByteArray build_ico(const QList<QImage>& images) {
    QList<QByteArray> blobs;
    for (const QImage& img : images) blobs.append(img.width() >= 256 ? png_bytes(img) : dib_bytes(img));

    QByteArray out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, quint16(images.size()));
    // Blobs start after the 6-byte header and 16 bytes per entry: 118 for seven images.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int w = images[i].width();
        const int h = images[i].height();
        // The field is one byte, so 256 is stored as 0.
        out.append(char(w >= 256 ? 0 : w));
        out.append(char(h >= 256 ? 0 : h));
        out.append(char(0));  // no palette
        out.append(char(0));
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(blobs[i].size()));
        put32(out, offset);
        offset += quint32(blobs[i].size());
    }
    // Must follow the directory's order, or the offsets point at the wrong blobs.
    for (const QByteArray& b : blobs) out.append(b);
    return out;
}

}  // namespace hub::artwork
