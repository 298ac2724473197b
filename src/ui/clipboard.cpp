/*
 * Puts a text on the system clipboard and reads it back, since setting it reports no failure.
 */
#include "ui/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace hub {

std::string copy_text_to_clipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return "No clipboard is available.";
    const QString wanted = QString::fromStdString(text);
    clipboard->clear();
    clipboard->setText(wanted);
    // Pending events run before the read-back, so other handlers may run inside this call.
    QCoreApplication::processEvents();
    if (clipboard->text() != wanted) return "The clipboard did not keep the text.";
    return {};
}

}  // namespace hub
