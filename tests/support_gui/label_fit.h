// Whether word-wrapped labels show their whole text where they are laid out: the lines the
// text breaks into at the label's own contents width must fit its height.
#pragma once
#include <QLabel>
#include <QWidget>
#include <string>
#include <vector>

namespace hub::test {

inline bool shows_whole_text(const QLabel* label) {
    const QRect box = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                     -label->margin());
    if (box.width() <= 0) return label->text().isEmpty();
    const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, box.width(), 1 << 20),
                                                         int(label->alignment()) | Qt::TextWordWrap, label->text());
    return need.height() <= box.height() && need.width() <= box.width() + 1;
}

// The texts of the word-wrapped labels under `root` shown on screen that lose lines, each
// with the size it was given.
inline std::vector<std::string> clipped_labels(const QWidget* root) {
    std::vector<std::string> out;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->wordWrap() || !label->isVisible() || label->text().isEmpty()) continue;
        if (!shows_whole_text(label))
            out.push_back(label->text().left(60).toStdString() + " [" + std::to_string(label->width()) + "x" +
                          std::to_string(label->height()) + "]");
    }
    return out;
}

}  // namespace hub::test
