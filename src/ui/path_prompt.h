// The window's file and folder prompt: what a lane asks for (`LaneHost::ask_for_path`) and
// the dialogs that answer it. Tests put their own answer in its place.
#pragma once
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace hub {

struct PathPrompt {
    std::string title;
    // The kinds of file offered, in the dialog's form: "ZIP files (*.zip);;All files (*.*)".
    std::string filter{};
    bool folder = false;    // a folder instead of a file
    std::string start_dir{};  // empty: the dialog's own choice
    QWidget* parent = nullptr;
};

// The picked path, or nothing when the user cancelled.
using PathPromptAnswer = std::function<std::optional<std::string>(const PathPrompt&)>;

// Qt's open-file or folder dialog.
std::optional<std::string> ask_with_file_dialog(const PathPrompt& prompt);

}  // namespace hub
