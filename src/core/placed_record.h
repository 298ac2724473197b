// What the hub put at a name, and whose file stands there now.
//
// A restore point records, per name it changed, a word: the file its copy wrote (SHA-256 and
// size, and the write time the copy left where the volume's clock proves it) or that it removed
// the name. Every restore, reinstall and confirmation count asks owner_at the same question.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace hub {

struct PlacedWord {
    bool removed = false;
    std::string sha256;  // lower or upper case hex
    std::uint64_t size = 0;
    // In the platform's write-time ticks; only noted where a later change must show another time.
    std::optional<std::int64_t> written;

    static PlacedWord file(std::string sha256, std::uint64_t size, std::optional<std::int64_t> written = {});
    static PlacedWord removal();
    // nullopt for anything that is no readable word (a string, a number, a digest that is not
    // one, a size that is not a count).
    static std::optional<PlacedWord> read(const Json& entry);
    Json to_json() const;
};

// The field a restore point's record holds the time of its install's last save in, in write-time
// ticks: no file that install wrote was written later.
inline constexpr const char* RECORD_SAVED_FIELD = "saved_ticks";

// The latest write time a file written before the record's last save can show: its
// RECORD_SAVED_FIELD and the volume's time resolution, or for an earlier build's record, which
// holds no such field, the write time of its file at `manifest_path`. nullopt when neither is read.
std::optional<std::int64_t> record_saved_ticks(const Json& manifest, const std::string& manifest_path);

// What stands in for a word a record should hold and does not (its "placed_files" missing or
// damaged, an earlier build's record): the name is listed, but nothing says what the hub put there.
// `record_saved` is record_saved_ticks of that record, where known.
Json placed_word_unknown(std::optional<std::int64_t> record_saved = std::nullopt);
bool is_placed_word_unknown(const Json& entry);

// The words a record's "placed_files" holds for each name its file lists name; a name without a
// readable word gets placed_word_unknown(), with the record's save time when `manifest_path`
// names the record's file. Names by their spelling in the lists.
std::vector<std::pair<std::string, Json>> placed_words_of_record(const Json& manifest,
                                                                 const std::string& manifest_path = "");

enum class Owner {
    Hub,      // it holds what a word says the hub put there, or nothing stands there
    User,     // every record naming it says what the hub put there, and it holds none of that
    Unknown,  // some record naming it does not say, and it holds none of what the others say
};

// Each file's SHA-256, read once: within one object, and across objects while the file shows the
// same size and write time and that time proves it (a small cache for the process).
class FileDigests {
public:
    // "" when unreadable: it matches no word.
    const std::string& of(const std::string& file);
    // The same, read from the bytes now whatever this object or the process holds for the file,
    // and kept in its place: a copy keeps its source's time, so a file put back may show the very
    // size and time another file at that path had.
    const std::string& read(const std::string& file);

private:
    const std::string& of(const std::string& file, bool by_time);
    std::vector<std::pair<std::string, std::string>> seen_;
};

// Who owns what stands at `file`, by the words the game's records hold for its name (entries
// that are no word are skipped, placed_word_unknown() counts as a record that does not say).
Owner owner_at(const std::string& file, const std::vector<const Json*>& entries, FileDigests& digests);
// The same for something found standing at `file` just now, `real_file` whether it is a plain file
// (no link, no folder): a caller that read that already does not read it again.
Owner owner_of_found(const std::string& file, bool real_file, const std::vector<const Json*>& entries,
                     FileDigests& digests);
// Who owns what stands at a name the hub created (no file stood there before its install): as
// owner_of_found, except that where a record naming it holds no readable word, the file is the
// player's when it was written after each such record was saved (the time test a hub-owned
// folder's marker gives its files), the hub's otherwise. Never Unknown.
Owner owner_of_created(const std::string& file, bool real_file, const std::vector<const Json*>& entries,
                       FileDigests& digests);
// Whether the file was written after each record whose placed_word_unknown() is among `entries`
// was saved: false where none is, or one's save time is not known.
bool written_after_wordless_records(const std::string& file, const std::vector<const Json*>& entries);
// Whether the file holds what one of the words says the hub's copy wrote: the same size and a
// write time the word proves, else the same size and SHA-256.
bool holds_placed_word(const std::string& file, const std::vector<const Json*>& entries, FileDigests& digests);

// The write time `file` shows now, for its word: only where the volume keeps times finer than
// the time since that write, so that any later write shows another time; nullopt elsewhere (the
// digest decides then).
std::optional<std::int64_t> provable_write_time(const std::string& file);
// Test switch: the volume's time resolution in write-time ticks (nullopt: ask the platform).
void set_write_time_resolution_for_testing(std::optional<std::int64_t> ticks);

}  // namespace hub
