// Editing one marked block of a user's text file (Engine.ini and the like): the hub adds
// its block and later takes exactly that block away, and nothing else of the file changes.
//
// The file keeps its encoding (UTF-8 with or without BOM, UTF-16 LE/BE with BOM; any other
// bytes are kept as they are, so a Latin-1 path stays Latin-1), its line ends (the block's
// lines take the file's own), its attributes (on Windows hidden, system and archive, elsewhere
// the permission bits; a read-only file loses its mark for the change only, and a cut-off
// edit gets it back at the next start) and its links (the link's target is
// edited and the link stays, a dangling link is refused). Markers count only where a line
// begins with them. Adding puts one line end before the block (ending the last line, or
// leaving an empty line), and removing takes that one line end with the block, so remove
// after add gives the file back byte for byte.
//
// The file is read once, its whole new text written beside it ("<file>.orvandel-edit", or
// the next free name) and renamed over it, so it is never half written. The copy beside is
// named in the work journal before it is made: after a kill the start-up pass
// (finish_journaled_work) removes it and the file is the old one or the new one, whole. A
// file the edit created is named in the edit's own record in the hub's data folder, and the
// removal that leaves it without any text deletes it again.
//
// Standard library only: the Windows test program builds it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hub {

inline constexpr const char* TEXT_EDIT_NEW_TEXT_SUFFIX = ".orvandel-edit";

struct TextBlock {
    std::string start_marker;        // a line that begins with it opens the block
    std::string end_marker;          // and one that begins with it closes it
    std::vector<std::string> lines;  // between the markers, UTF-8, without line ends
};

enum class TextEncoding { Bytes, Utf8Bom, Utf16Le, Utf16Be };
TextEncoding detect_text_encoding(std::string_view bytes);

// ---------------------------------------------------------------- bytes
// Whether the bytes hold the block: a start-marker line with an end-marker line after it.
bool bytes_hold_text_block(std::string_view bytes, const TextBlock& block);
// The bytes with the block added after the last line; the same bytes when one is there.
// Raises HubError for bytes that cannot take it (NUL bytes without a BOM: binary, or UTF-16
// without one).
std::string add_text_block_to_bytes(std::string_view bytes, const TextBlock& block);
// The bytes without their first block and the one line end before it; nothing when there is
// no block. Only the first block goes.
std::optional<std::string> remove_text_block_from_bytes(std::string_view bytes, const TextBlock& block);

// ---------------------------------------------------------------- files
// Whether the file (through a link) holds the block. Never raises: false when unreadable.
bool text_file_has_block(const std::string& path, const TextBlock& block);

struct TextBlockEditResult {
    std::string file;  // the file written (a link's target)
    bool changed = false;
    bool file_removed = false;  // the removal deleted a file the edit had created
};
struct TextBlockEditOptions {
    std::string game_key;         // the game the start-up pass names an interrupted edit under
    bool create_folders = false;  // adding: make the missing folders too (removed with the file)
};
// Adds the block to the file, creating a missing file (its folders only with
// `create_folders`). Raises HubError: nothing changed for a file with more than one name on
// the disk (a hard link), a dangling link, a folder, an unreadable file, a read-only file whose
// mark cannot be taken off.
TextBlockEditResult add_text_block(const std::string& path, const TextBlock& block,
                                   const TextBlockEditOptions& options = {});
// Takes the first block out; a missing file or one without the block is left alone. A file
// the add created goes again, with the folders it made, when nothing else is left in it.
TextBlockEditResult remove_text_block(const std::string& path, const TextBlock& block,
                                      const TextBlockEditOptions& options = {});

}  // namespace hub
