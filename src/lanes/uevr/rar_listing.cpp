// The listings of the outside RAR tools, read into entries, and the check every entry
// passes before anything is extracted. Plain text in, no tool run here.
#include <sstream>

#include "core/app_paths.h"
#include "core/archive_limits.h"
#include "core/fs_util.h"
#include "core/zip_archive.h"
#include "core/zip_extract.h"
#include "lanes/uevr/rar_extract.h"

namespace hub {

namespace {

std::vector<std::string> output_lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A byte count as the tools print it: digits only, nothing when it does not fit.
std::optional<std::uint64_t> parse_size(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The size column of a verbose tar line: bsdtar writes "mode links user group size ...",
// GNU tar "mode user/group size ...".
std::optional<std::uint64_t> tar_line_size(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; fields.size() < 5 && in >> f;) fields.push_back(f);
    if (fields.size() < 3) return std::nullopt;
    if (fields[1].find('/') != std::string::npos) return parse_size(fields[2]);
    return fields.size() == 5 ? parse_size(fields[4]) : std::nullopt;
}

std::string key_value(const std::string& line, const std::string& key) {
    const std::string prefix = key + " = ";
    if (line.rfind(prefix, 0) != 0) return {};
    return line.substr(prefix.size());
}

}  // namespace

std::vector<RarEntry> parse_tar_listing(const std::string& names_output, const std::string& verbose_output) {
    std::vector<std::string> names = output_lines(names_output);
    std::vector<std::string> verbose = output_lines(verbose_output);
    const auto drop_blank_tail = [](std::vector<std::string>& v) {
        while (!v.empty() && v.back().empty()) v.pop_back();
    };
    drop_blank_tail(names);
    drop_blank_tail(verbose);
    if (names.size() != verbose.size()) return {};
    std::vector<RarEntry> entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& line = verbose[i];
        if (line.empty()) return {};
        RarEntry e;
        e.name = names[i];
        const char type = line[0];
        e.is_dir = type == 'd';
        // 'l' symbolic and 'h' hard links; a hard link may also show as a file "... link to <target>".
        e.is_link = type == 'l' || type == 'h' || line.find(" -> ") != std::string::npos ||
                    line.find(" link to ") != std::string::npos;
        if (type != '-' && type != 'd') e.is_link = true;  // devices, pipes, sockets: never written
        if (!e.is_dir) e.size = tar_line_size(line);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<RarEntry> parse_7z_listing(const std::string& slt_output) {
    std::vector<RarEntry> entries;
    bool in_entries = false;
    bool in_entry = false;  // the lines since the last "Path = " belong to entries.back()
    for (const std::string& line : output_lines(slt_output)) {
        if (!in_entries) {
            in_entries = line == "----------";  // the archive's own block comes before
            continue;
        }
        if (line.rfind("Path = ", 0) == 0) {
            entries.push_back({key_value(line, "Path"), false, false, std::nullopt});
            in_entry = true;
            continue;
        }
        if (line.empty()) in_entry = false;
        if (!in_entry) continue;
        RarEntry& cur = entries.back();
        if (key_value(line, "Folder") == "+") cur.is_dir = true;
        if (line.rfind("Size = ", 0) == 0) cur.size = parse_size(key_value(line, "Size"));
        const std::string attributes = key_value(line, "Attributes");
        if (!attributes.empty()) {
            if (attributes[0] == 'D') cur.is_dir = true;
            // Attributes of a Unix entry end with its mode ("A_ -rwxr-xr-x"): 'l' is a link.
            const auto space = attributes.rfind(' ');
            if (space != std::string::npos && space + 1 < attributes.size() && attributes[space + 1] == 'l')
                cur.is_link = true;
        }
        for (const char* link_key : {"Symbolic Link", "Hard Link", "Link"})
            if (!key_value(line, link_key).empty()) cur.is_link = true;
    }
    return entries;
}

std::vector<RarEntry> parse_unrar_listing(const std::string& technical_output) {
    std::vector<RarEntry> entries;
    for (const std::string& raw : output_lines(technical_output)) {
        const std::string line(trim_whitespace(raw));
        if (line.rfind("Name: ", 0) == 0) {
            entries.push_back({line.substr(6), false, false, std::nullopt});
        } else if (line.rfind("Size: ", 0) == 0 && !entries.empty()) {
            entries.back().size = parse_size(line.substr(6));
        } else if (line.rfind("Type: ", 0) == 0 && !entries.empty()) {
            const std::string type = line.substr(6);
            if (type == "Directory") entries.back().is_dir = true;
            else if (type != "File") entries.back().is_link = true;  // links, junctions, references
        }
    }
    return entries;
}

void check_rar_entries(const std::vector<RarEntry>& entries, const std::string& target_dir,
                       const std::string& archive_path) {
    std::vector<ArchiveName> names;
    names.reserve(entries.size());
    std::uint64_t total = 0;
    for (const RarEntry& e : entries) {
        if (e.is_link) throw RarRefusal(std::string(RAR_LINK_MESSAGE) + "\nEntry: " + e.name);
        std::string name = e.name;
        // A folder entry may be listed with its trailing separator.
        while (e.is_dir && name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
        const MemberCheck check = check_archive_member_name(name, target_dir);
        if (check.verdict == MemberVerdict::UnsafeName)
            throw RarRefusal(std::string(RAR_UNSAFE_PATH_MESSAGE) + "\nEntry: " + e.name);
        if (check.verdict == MemberVerdict::Outside)
            throw RarRefusal(std::string(RAR_OUTSIDE_MESSAGE) + "\nEntry: " + e.name);
        // A file cannot take the place of the target folder itself.
        if (!e.is_dir && check.target == normalize_path(target_dir))
            throw RarRefusal(std::string(RAR_UNSAFE_PATH_MESSAGE) + "\nEntry: " + e.name);
        names.push_back({name, e.is_dir});
        if (!e.is_dir && e.size) total = *e.size > UINT64_MAX - total ? UINT64_MAX : total + *e.size;
    }
    if (const auto clash = find_windows_name_clash(names))
        throw RarRefusal(std::string(RAR_UNSAFE_PATH_MESSAGE) + "\nEntry: " + *clash);
    try {
        check_archive_caps(archive_path.empty() ? std::string("RAR archive") : archive_path, entries.size(), total);
    } catch (const HubError& e) {
        throw RarRefusal(e.what());
    }
}

}  // namespace hub
