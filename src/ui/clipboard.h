// The system clipboard for the lanes that hand the user a text to paste (a Steam launch
// option, a search text for a profile site).
#pragma once
#include <string>

namespace hub {

// Clears the clipboard and puts `text` on it. Empty when the clipboard holds the text
// afterwards, else why not (the callers go on either way).
std::string copy_text_to_clipboard(const std::string& text);

}  // namespace hub
