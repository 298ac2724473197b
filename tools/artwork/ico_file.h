// A multi-size Windows icon container written from QImages.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>

namespace hub::artwork {

// Entries of 256 px are stored as PNG, smaller ones as 32-bit DIBs with an AND
// mask, the form every Windows version reads. Images are taken in the order
// given (the first is frame 0). Sizes must be square, 1..256.
QByteArray build_ico(const QList<QImage>& images);

}  // namespace hub::artwork
