#include "core/hub_folder_record.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/owned_folder_changes.h"
#include "core/restore_point.h"
#include "core/text_file.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/mod_files.h"
#include "core/writers/output_file.h"
#include "core/hub_folder_internal.h"

namespace hub {
namespace hub_folder_detail {

fs::file_status status_no_follow(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec);
}

// Removes a folder of the hub's whole, its marker last: a folder that keeps a file in use
// keeps its marker too, so it is still known as the hub's the next time.
void remove_marker_last(const fs::path& dir, const std::string& marker_name) {
    std::error_code ec;
    const std::vector<fs::path> entries = folder_entries(dir, ec);
    if (ec) throw HubError("The folder " + path_utf8(dir) + " could not be listed (" + ec.message() + ").");
    std::vector<std::string> removed, failed;
    for (const fs::path& entry : entries)
        if (path_utf8(entry.filename()) != marker_name) remove_file_or_dir(path_utf8(entry), removed, failed);
    if (!failed.empty()) throw HubError(failed.front());
    remove_file_or_dir(path_utf8(dir / to_path(marker_name)), removed, failed);
    remove_file_or_dir(path_utf8(dir), removed, failed);
    if (!failed.empty()) throw HubError(failed.front());
}

// A folder the swap itself made (a staging copy that did not get in); errors are left for
// the journal's next finishing.
void remove_own_folder(const fs::path& p) {
    std::vector<std::string> removed, failed;
    if (fs::exists(status_no_follow(p))) remove_file_or_dir(path_utf8(p), removed, failed);
}

// The folders a swap made above the folder, as its marker records them: only ones that lie
// above it (a marker naming any other folder removes nothing).
std::vector<fs::path> recorded_made_parents(const fs::path& dir, const std::string& marker_name) {
    std::vector<fs::path> out;
    const fs::path marker = joined_path(dir, marker_name);
    std::error_code ec;
    const auto size = fs::file_size(marker, ec);
    if (ec || size > MARKER_READ_LIMIT) return out;
    const std::optional<std::string> read = read_text_file_lossy(path_utf8(marker));
    if (!read) return out;
    const std::string& text = *read;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(HUB_FOLDER_MADE_PARENT_LINE, 0) != 0) continue;
        const std::string recorded = line.substr(std::string(HUB_FOLDER_MADE_PARENT_LINE).size());
        for (fs::path up = dir.parent_path(); !up.empty() && up != up.parent_path(); up = up.parent_path())
            if (same_path(path_utf8(up), recorded)) {
                out.push_back(up);
                break;
            }
    }
    return out;
}

// Deepest first, each once empty; a protected folder never.
void remove_made_parents(std::vector<fs::path> parents) {
    std::sort(parents.begin(), parents.end(),
              [](const fs::path& a, const fs::path& b) { return path_utf8(a).size() > path_utf8(b).size(); });
    for (const fs::path& p : parents) {
        std::error_code ec;
        if (!is_real_folder(p) || !fs::is_empty(p, ec) || ec || is_protected_folder(path_utf8(p))) continue;
        remove_one_path(path_utf8(p), ec);
        if (ec) note_ignored_failure();
    }
}

// One line of the record of the copy's files (record_contents).
std::string content_line(const fs::path& file, const std::string& rel) {
    return HUB_FOLDER_CONTENT_LINE + std::to_string(fs::file_size(file)) + " " + sha256_file(path_utf8(file)) + " " +
           rel + "\n";
}

// The record of every file the copy holds, taken before its marker is written (record_contents)
// and before anything of the user's is carried into it.
std::vector<std::string> contents_record(const fs::path& dir) {
    std::vector<std::string> lines;
    for (const fs::path& entry : tree_entries_no_follow(dir)) {
        if (is_link_or_junction(entry) || !is_real_file(entry)) continue;
        lines.push_back(content_line(entry, relative_to(entry, dir).generic_string()));
    }
    return lines;
}

std::string marker_text(const HubOwnedFolder& folder, const std::vector<fs::path>& made_parents,
                        const std::optional<std::vector<std::string>>& record, const std::vector<std::string>& earlier) {
    std::string text = folder.marker_text;
    if ((!made_parents.empty() || record) && !text.empty() && text.back() != '\n') text += "\n";
    for (const fs::path& p : made_parents) text += HUB_FOLDER_MADE_PARENT_LINE + path_utf8(p) + "\n";
    if (record) {
        text += HUB_FOLDER_CONTENTS_LINE + std::to_string(record->size()) + "\n";
        for (const std::string& line : *record) text += line;
    }
    for (const std::string& line : earlier) text += line;
    return text;
}

void write_marker(const fs::path& dir, const HubOwnedFolder& folder, const std::vector<fs::path>& made_parents,
                  const std::optional<std::vector<std::string>>& record, const std::vector<std::string>& earlier) {
    const std::string text = marker_text(folder, made_parents, record, earlier);
    kit_step("write", path_utf8(dir / to_path(folder.marker_name)));
    OutputFile out(dir / to_path(folder.marker_name));
    out.write(text.data(), text.size());
    out.close();
}

// The files in the folder, for the check that none of them is held before it is replaced or removed.
std::vector<std::string> owned_folder_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const fs::path& entry : tree_entries_no_follow(dir))
        if (is_real_file(entry)) out.push_back(path_utf8(entry));
    return out;
}

// The marker's lines (without their line ends), or nothing for a marker too large or unreadable.
std::optional<std::vector<std::string>> marker_lines(const HubOwnedFolder& folder) {
    const fs::path marker = joined_path(to_path(normalize_path(folder.path)), folder.marker_name);
    std::error_code ec;
    const auto size = fs::file_size(marker, ec);
    if (ec || size > MARKER_READ_LIMIT) return std::nullopt;
    const std::optional<std::string> read = read_text_file_lossy(path_utf8(marker));
    if (!read) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < read->size()) {
        std::size_t end = read->find('\n', at);
        if (end == std::string::npos) end = read->size();
        lines.push_back(read->substr(at, end - at));
        at = end + 1;
        if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    }
    return lines;
}

// The marker's record of the versions the hub's earlier copies shipped of the names a restore
// point inside holds a file of (HUB_FOLDER_EARLIER_LINE): (path relative to the folder, SHA-256).
std::vector<std::pair<std::string, std::string>> recorded_earlier_versions(const HubOwnedFolder& folder) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!is_hub_owned_folder(folder)) return out;
    const std::optional<std::vector<std::string>> lines = marker_lines(folder);
    if (!lines) return out;
    for (const std::string& line : *lines) {
        if (line.rfind(HUB_FOLDER_EARLIER_LINE, 0) != 0) continue;
        const std::string rest = line.substr(std::string(HUB_FOLDER_EARLIER_LINE).size());
        const std::size_t a = rest.find(' ');
        if (a == std::string::npos || a + 1 >= rest.size() || !is_sha256_hex(rest.substr(0, a))) continue;
        out.emplace_back(rest.substr(a + 1), ascii_lower(rest.substr(0, a)));
    }
    return out;
}

constexpr std::size_t LISTED_FILES = 12;
std::string listed(const std::vector<std::string>& files) {
    std::string out;
    for (std::size_t i = 0; i < files.size() && i < LISTED_FILES; ++i) out += "\n" + files[i];
    if (files.size() > LISTED_FILES) out += "\n...and " + std::to_string(files.size() - LISTED_FILES) + " more.";
    return out;
}

}  // namespace hub_folder_detail

using namespace hub_folder_detail;

std::optional<std::map<std::string, HubFolderFile>> hub_owned_folder_contents(const HubOwnedFolder& folder) {
    try {
        if (!is_hub_owned_folder(folder)) return std::nullopt;
        const std::optional<std::vector<std::string>> lines = marker_lines(folder);
        if (!lines) return std::nullopt;
        std::map<std::string, HubFolderFile> out;
        std::optional<std::size_t> count;
        for (const std::string& line : *lines) {
            if (line.rfind(HUB_FOLDER_CONTENTS_LINE, 0) == 0) {
                count = std::stoull(line.substr(std::string(HUB_FOLDER_CONTENTS_LINE).size()));
                continue;
            }
            if (!count || line.rfind(HUB_FOLDER_CONTENT_LINE, 0) != 0) continue;
            const std::string rest = line.substr(std::string(HUB_FOLDER_CONTENT_LINE).size());
            const std::size_t a = rest.find(' ');
            const std::size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
            if (b == std::string::npos) return std::nullopt;
            const std::string digest = rest.substr(a + 1, b - a - 1);
            if (!is_sha256_hex(digest) || b + 1 >= rest.size()) return std::nullopt;
            out[rest.substr(b + 1)] = {std::stoull(rest.substr(0, a)), ascii_lower(digest)};
        }
        // A record cut short (or without its count) proves nothing.
        if (!count || *count != out.size()) return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

bool is_hub_owned_folder(const HubOwnedFolder& folder) {
    try {
        if (folder.path.empty() || folder.marker_name.empty()) return false;
        const fs::path dir = to_path(normalize_path(folder.path));
        return is_real_folder(dir) && is_real_file(dir / to_path(folder.marker_name));
    } catch (...) {
        return false;
    }
}

std::string foreign_folder_message(const std::string& path) {
    return "The folder " + path +
           " already exists, but it was not made by the Hub. Move or remove that folder first so the Hub does not "
           "overwrite files it does not manage.";
}

}  // namespace hub
