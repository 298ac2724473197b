/*
 * Shows Qt's folder or open-file dialog for a prompt, modal to the prompt's parent, and converts
 * between the UTF-8 strings of the hub and Qt's strings on the way in and out.
 */
#include "ui/path_prompt.h"

#include <QFileDialog>

namespace hub {

std::optional<std::string> ask_with_file_dialog(const PathPrompt& prompt) {
    const QString title = QString::fromStdString(prompt.title);
    const QString start = QString::fromStdString(prompt.start_dir);
    const QString picked = prompt.folder
                               ? QFileDialog::getExistingDirectory(prompt.parent, title, start)
                               : QFileDialog::getOpenFileName(prompt.parent, title, start,
                                                              QString::fromStdString(prompt.filter));
    // Both dialogs return an empty string on cancel.
    if (picked.isEmpty()) return std::nullopt;
    return picked.toStdString();
}

}  // namespace hub
