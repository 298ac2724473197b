#include "lanes/uevr/rar_extract.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/private_temp_dir.h"
#include "core/write_guard.h"
#include "core/zip_extract.h"
#include "platform/platform.h"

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

void add_tool(std::vector<RarTool>& tools, RarToolKind kind, const char* label, const std::string& program) {
    if (program.empty() || !path_is_file(to_path(program))) return;
    const std::string path = normalize_path(program);
    for (const RarTool& t : tools)
        if (same_path(t.program, path)) return;
    tools.push_back({kind, label, path});
}

std::string in_program_files(platform::KnownFolder folder, const char* vendor, const char* exe) {
    const std::string base = platform::known_folder(folder);
    if (base.empty()) return {};
    return path_utf8(to_path(base) / vendor / exe);
}

std::string key_value(const std::string& line, const std::string& key) {
    const std::string prefix = key + " = ";
    if (line.rfind(prefix, 0) != 0) return {};
    return line.substr(prefix.size());
}

struct ToolRun {
    bool ok = false;
    std::string output;
};

ToolRun run_tool(const RarTool& tool, const std::vector<std::string>& args, std::chrono::seconds limit) {
    const platform::CommandResult r = platform::run_command(tool.program, args, limit);
    return {r.started && !r.timed_out && r.exit_code == 0, r.output};
}

// The archive's entries as this tool lists them; nullopt when it could not list it.
std::optional<std::vector<RarEntry>> list_with(const RarTool& tool, const std::string& archive) {
    std::vector<RarEntry> entries;
    switch (tool.kind) {
        case RarToolKind::Tar: {
            const ToolRun names = run_tool(tool, {"-tf", archive}, RAR_LIST_TIMEOUT);
            if (!names.ok) return std::nullopt;
            const ToolRun verbose = run_tool(tool, {"-tvf", archive}, RAR_LIST_TIMEOUT);
            if (!verbose.ok) return std::nullopt;
            entries = parse_tar_listing(names.output, verbose.output);
            break;
        }
        case RarToolKind::SevenZip: {
            const ToolRun run = run_tool(tool, {"l", "-slt", "-y", "--", archive}, RAR_LIST_TIMEOUT);
            if (!run.ok) return std::nullopt;
            entries = parse_7z_listing(run.output);
            break;
        }
        case RarToolKind::UnRar: {
            const ToolRun run = run_tool(tool, {"lt", "-p-", "-c-", "-y", "--", archive}, RAR_LIST_TIMEOUT);
            if (!run.ok) return std::nullopt;
            entries = parse_unrar_listing(run.output);
            break;
        }
        case RarToolKind::WinRar:
            return std::nullopt;  // WinRAR.exe writes no listing to its output
    }
    if (entries.empty()) return std::nullopt;
    return entries;
}

bool extract_with(const RarTool& tool, const std::string& archive, const std::string& into) {
    const std::string into_dir = into + std::string(1, char(fs::path::preferred_separator));
    std::vector<std::string> args;
    switch (tool.kind) {
        case RarToolKind::Tar: args = {"-xf", archive, "-C", into}; break;
        case RarToolKind::SevenZip: args = {"x", "-y", "-o" + into, "--", archive}; break;
        case RarToolKind::UnRar: args = {"x", "-y", "-p-", "-c-", "--", archive, into_dir}; break;
        case RarToolKind::WinRar: args = {"x", "-y", "-p-", "-ibck", "--", archive, into_dir}; break;
    }
    return run_tool(tool, args, RAR_EXTRACT_TIMEOUT).ok;
}

// Copies the regular files of the extraction into dest; a link anywhere refuses the
// whole result (nothing is copied), other special files are left behind.
void copy_extracted(const fs::path& from, const std::string& dest) {
    struct Item {
        fs::path source;
        std::string target;  // normalised, inside dest
    };
    std::vector<Item> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(from, fs::directory_options::none, ec), end;
    if (ec) throw HubError("The extracted RAR files could not be read (" + ec.message() + ").");
    for (; it != end; it.increment(ec)) {
        if (ec) throw HubError("The extracted RAR files could not be read (" + ec.message() + ").");
        const fs::file_status st = it->symlink_status(ec);
        if (ec) throw HubError("The extracted RAR files could not be read (" + ec.message() + ").");
        const std::string rel = path_utf8(it->path().lexically_relative(from));
        if (is_link_or_junction(st)) throw HubError(std::string(RAR_LINK_MESSAGE) + "\nEntry: " + rel);
        if (!fs::is_regular_file(st)) continue;
        const MemberCheck check = check_archive_member_name(rel, dest);
        if (!check.safe()) throw HubError(std::string(RAR_OUTSIDE_MESSAGE) + "\nEntry: " + rel);
        files.push_back({it->path(), check.target});
    }
    CreatedPaths created;
    try {
        created.make_dirs(to_path(dest));
        for (const Item& f : files) {
            const fs::path target = to_path(f.target);
            const std::string link = first_link_below(to_path(dest), target);
            if (!link.empty()) throw HubError(std::string(RAR_LINK_MESSAGE) + "\nEntry: " + link);
            created.make_dirs(target.parent_path());
            created.note_file(target);
            fs::copy_file(f.source, target, fs::copy_options::overwrite_existing, ec);
            if (ec) throw HubError(write_failure_text(path_utf8(target), ec));
        }
    } catch (...) {
        created.roll_back();
        throw;
    }
}

std::string tried_text(const std::vector<std::string>& tried) {
    if (tried.empty()) return "no supported extractor found";
    std::vector<std::string> unique;
    for (const std::string& t : tried)
        if (std::find(unique.begin(), unique.end(), t) == unique.end()) unique.push_back(t);
    std::string out;
    for (const std::string& t : unique) out += (out.empty() ? "" : ", ") + t;
    return out;
}

std::string failure_text(const std::string& label, const std::vector<std::string>& tried) {
    return "The " + (label.empty() ? std::string("archive") : label) +
           " is a RAR archive, and the Hub could not extract it automatically. Install 7-Zip or WinRAR, then try "
           "the install step again. Tried: " +
           tried_text(tried) + ".";
}

}  // namespace

std::vector<RarTool> find_rar_tools() {
    std::vector<RarTool> tools;
    try {
        using KF = platform::KnownFolder;
        if (platform::WINDOWS_BUILD) {
            add_tool(tools, RarToolKind::Tar, "tar", platform::find_system_tool("tar.exe"));  // System32 first
        } else {
            add_tool(tools, RarToolKind::Tar, "tar", platform::find_system_tool("bsdtar"));
            add_tool(tools, RarToolKind::Tar, "tar", platform::find_system_tool("tar"));
        }
        add_tool(tools, RarToolKind::SevenZip, "7-Zip", in_program_files(KF::ProgramFiles, "7-Zip", "7z.exe"));
        add_tool(tools, RarToolKind::SevenZip, "7-Zip", in_program_files(KF::ProgramFilesX86, "7-Zip", "7z.exe"));
        add_tool(tools, RarToolKind::SevenZip, "7-Zip",
                 platform::find_system_tool(platform::WINDOWS_BUILD ? "7z.exe" : "7z"));
        add_tool(tools, RarToolKind::UnRar, "WinRAR/UnRAR", in_program_files(KF::ProgramFiles, "WinRAR", "UnRAR.exe"));
        add_tool(tools, RarToolKind::UnRar, "WinRAR/UnRAR",
                 in_program_files(KF::ProgramFilesX86, "WinRAR", "UnRAR.exe"));
        add_tool(tools, RarToolKind::WinRar, "WinRAR/UnRAR", in_program_files(KF::ProgramFiles, "WinRAR", "WinRAR.exe"));
        add_tool(tools, RarToolKind::WinRar, "WinRAR/UnRAR",
                 in_program_files(KF::ProgramFilesX86, "WinRAR", "WinRAR.exe"));
        add_tool(tools, RarToolKind::UnRar, "WinRAR/UnRAR",
                 platform::find_system_tool(platform::WINDOWS_BUILD ? "UnRAR.exe" : "unrar"));
    } catch (...) {
    }
    return tools;
}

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
            entries.push_back({key_value(line, "Path"), false, false});
            in_entry = true;
            continue;
        }
        if (line.empty()) in_entry = false;
        if (!in_entry) continue;
        RarEntry& cur = entries.back();
        if (key_value(line, "Folder") == "+") cur.is_dir = true;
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
            entries.push_back({line.substr(6), false, false});
        } else if (line.rfind("Type: ", 0) == 0 && !entries.empty()) {
            const std::string type = line.substr(6);
            if (type == "Directory") entries.back().is_dir = true;
            else if (type != "File") entries.back().is_link = true;  // links, junctions, references
        }
    }
    return entries;
}

void check_rar_entries(const std::vector<RarEntry>& entries, const std::string& target_dir) {
    for (const RarEntry& e : entries) {
        if (e.is_link) throw HubError(std::string(RAR_LINK_MESSAGE) + "\nEntry: " + e.name);
        std::string name = e.name;
        // A folder entry may be listed with its trailing separator.
        while (e.is_dir && name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
        const MemberCheck check = check_archive_member_name(name, target_dir);
        if (check.verdict == MemberVerdict::UnsafeName)
            throw HubError(std::string(RAR_UNSAFE_PATH_MESSAGE) + "\nEntry: " + e.name);
        if (check.verdict == MemberVerdict::Outside)
            throw HubError(std::string(RAR_OUTSIDE_MESSAGE) + "\nEntry: " + e.name);
    }
}

std::vector<std::string> list_rar_members(const std::string& archive_path, const std::string& archive_label) {
    const std::string archive = normalize_path(archive_path);
    std::vector<std::string> tried;
    for (const RarTool& tool : find_rar_tools()) {
        if (tool.kind == RarToolKind::WinRar) continue;
        tried.push_back(tool.label);
        const auto entries = list_with(tool, archive);
        if (!entries) continue;
        // The names are checked as if extracted into a folder of their own.
        check_rar_entries(*entries, path_utf8(to_path(archive).parent_path() / "listing"));
        std::vector<std::string> names;
        for (const RarEntry& e : *entries)
            if (!e.is_dir) names.push_back(e.name);
        return names;
    }
    throw HubError(failure_text(archive_label, tried));
}

bool extract_rar_with_available_tool(const std::string& archive_path, const std::string& dest_dir,
                                     const std::string& archive_label) {
    const std::string archive = normalize_path(archive_path);
    const std::string dest = normalize_path(dest_dir);
    safe_makedirs(dest);
    std::vector<std::string> tried;
    bool listed = false;
    for (const RarTool& tool : find_rar_tools()) {
        tried.push_back(tool.label);
        if (!listed) {
            const auto entries = list_with(tool, archive);
            if (!entries) continue;  // this tool cannot read it; the next may
            check_rar_entries(*entries, dest);
            listed = true;
        }
        PrivateTempDir temp("orvandel-rar-", "the RAR extraction");
        if (!extract_with(tool, archive, temp.str())) continue;
        copy_extracted(temp.path(), dest);
        return true;
    }
    throw HubError(failure_text(archive_label, tried));
}

}  // namespace hub
