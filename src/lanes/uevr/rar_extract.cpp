/*
 * Lists and unpacks RAR archives by running outside command-line tools, trying them in the order
 * find_rar_tools gives until one succeeds. Both public calls have list_with read the entries and
 * check_rar_entries judge them before anything else is done with the archive. An extraction then
 * goes into a private temporary folder, and copy_extracted walks what is really there, holds it to
 * the name rules and caps a second time and copies it to the target. A tool that fails hands over
 * to the next one, while an exception, such as a RarRefusal, ends the call.
 */
#include "lanes/uevr/rar_extract.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/app_paths.h"
#include "core/archive_limits.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/private_temp_dir.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "core/zip_extract.h"
#include "platform/platform.h"
#include "core/writers/mod_files.h"

namespace hub {

namespace {

// Keeps the caller's order and drops repeats by path, so a 7z.exe found both in Program Files and
// on the search path is tried once, at its earlier place. An empty program means the lookup found
// nothing.
void add_tool(std::vector<RarTool>& tools, RarToolKind kind, const char* label, const std::string& program) {
    if (program.empty() || !path_is_file(to_path(program))) return;
    const std::string path = normalize_path(program);
    for (const RarTool& t : tools)
        if (same_path(t.program, path)) return;
    tools.push_back({kind, label, path});
}

std::string in_program_files(platform::KnownFolder folder, const char* vendor, const char* exe) {
    const std::string base = platform::known_folder(folder);
    // The empty answer is what add_tool skips, so a machine without this known folder needs no
    // case of its own.
    if (base.empty()) return {};
    return path_utf8(to_path(base) / vendor / exe);
}

// The tools are handed paths as they are, and Windows gives them MAX_PATH at most; the hub's
// own file calls take any length, so only a path a tool is given can be too long.
void refuse_path_too_long_for_rar_tools(const std::string& path, const std::string& what, const std::string& advice) {
    if (!platform::is_windows()) return;
    const std::size_t length = platform::windows_path_length(path);
    // A path of exactly TOOL_PATH_LIMIT characters still passes.
    if (length <= platform::TOOL_PATH_LIMIT) return;
    throw HubError("The path of " + what + " is " + std::to_string(length) + " characters long, more than the " +
                   std::to_string(platform::TOOL_PATH_LIMIT) + " the RAR tools (tar, 7-Zip, WinRAR) can take. " +
                   advice + "\nPath: " + path);
}

// Both public calls ask this before looking for a tool, so the user is told to move the archive
// instead of reading a list of tools that all failed on it.
void refuse_archive_path_too_long_for_rar_tools(const std::string& archive, const std::string& label) {
    refuse_path_too_long_for_rar_tools(archive, label.empty() ? std::string("the RAR archive") : "the " + label,
                                       "Move the archive to a folder with a shorter path, then try again.");
}

struct ToolRun {
    bool ok = false;
    std::string output;
};

// A tool that did not start, ran out of time or ended with a code other than 0 counts as failed.
// The output is handed back in each case, so ok must be tested before it is parsed.
ToolRun run_tool(const RarTool& tool, const std::vector<std::string>& args, std::chrono::seconds limit) {
    const platform::CommandResult r = platform::run_command(tool.program, args, limit);
    return {r.started && !r.timed_out && r.exit_code == 0, r.output};
}

// The archive's entries as this tool lists them; nullopt when it could not list it.
std::optional<std::vector<RarEntry>> list_with(const RarTool& tool, const std::string& archive) {
    std::vector<RarEntry> entries;
    switch (tool.kind) {
        case RarToolKind::Tar: {
            // The plain listing gives the names and the verbose one the types and sizes.
            // parse_tar_listing pairs them line by line, so one without the other is of no use.
            const ToolRun names = run_tool(tool, {"-tf", archive}, RAR_LIST_TIMEOUT);
            if (!names.ok) return std::nullopt;
            const ToolRun verbose = run_tool(tool, {"-tvf", archive}, RAR_LIST_TIMEOUT);
            if (!verbose.ok) return std::nullopt;
            entries = parse_tar_listing(names.output, verbose.output);
            break;
        }
        case RarToolKind::SevenZip: {
            // "-slt" prints a "Key = value" line for each property, the form parse_7z_listing
            // reads; "--" ends the switches, so the archive's name cannot be taken for one.
            const ToolRun run = run_tool(tool, {"l", "-slt", "-y", "--", archive}, RAR_LIST_TIMEOUT);
            if (!run.ok) return std::nullopt;
            entries = parse_7z_listing(run.output);
            break;
        }
        case RarToolKind::UnRar: {
            // "lt" is the technical listing with the "Name:", "Size:" and "Type:" lines
            // parse_unrar_listing looks for. "-p-" turns the password question off, so an
            // encrypted archive fails instead of waiting for an answer.
            const ToolRun run = run_tool(tool, {"lt", "-p-", "-c-", "-y", "--", archive}, RAR_LIST_TIMEOUT);
            if (!run.ok) return std::nullopt;
            entries = parse_unrar_listing(run.output);
            break;
        }
        case RarToolKind::WinRar:
            return std::nullopt;  // WinRAR.exe writes no listing to its output
    }
    // An empty listing counts as a failure, so an answer with a value holds at least one entry and
    // the caller goes on to the next tool otherwise.
    if (entries.empty()) return std::nullopt;
    return entries;
}

bool extract_with(const RarTool& tool, const std::string& archive, const std::string& into) {
    // UnRAR and WinRAR take the target folder as their last argument and need the separator at its
    // end; without it they would read it as the name of a file to extract.
    const std::string into_dir = into + std::string(1, char(fs::path::preferred_separator));
    std::vector<std::string> args;
    switch (tool.kind) {
        case RarToolKind::Tar: args = {"-xf", archive, "-C", into}; break;
        // 7-Zip wants the folder joined to "-o" with no space, so the two form one argument.
        case RarToolKind::SevenZip: args = {"x", "-y", "-o" + into, "--", archive}; break;
        case RarToolKind::UnRar: args = {"x", "-y", "-p-", "-c-", "--", archive, into_dir}; break;
        case RarToolKind::WinRar: args = {"x", "-y", "-p-", "-ibck", "--", archive, into_dir}; break;
    }
    return run_tool(tool, args, RAR_EXTRACT_TIMEOUT).ok;
}

// What the listing says the files unpack to.
struct Listed {
    // Only a lower bound while all_sizes is false; UINT64_MAX when the sum would not fit.
    std::uint64_t bytes = 0;
    bool all_sizes = true;  // every file's size was listed
};
Listed listed_size(const std::vector<RarEntry>& entries) {
    Listed out;
    for (const RarEntry& e : entries) {
        if (e.is_dir) continue;
        // Files of 100 and 50 bytes and a third without a size give bytes 150 and all_sizes false.
        // The room left is compared before adding, so a huge size stops at UINT64_MAX instead of
        // wrapping to a small sum that would pass the space check.
        if (!e.size) out.all_sizes = false;
        else out.bytes = *e.size > UINT64_MAX - out.bytes ? UINT64_MAX : out.bytes + *e.size;
    }
    return out;
}

// Copies the regular files of the extraction into dest; a link anywhere refuses the
// whole result (nothing is copied), other special files are left behind. The files are
// held to the listing's name rules and the caps, and need room, before any is copied.
void copy_extracted(const fs::path& from, const std::string& dest, const std::string& archive, const Listed& listed,
                    const std::string& then_copied_to) {
    struct Item {
        fs::path source;
        std::string target;  // normalised, inside dest
    };
    std::vector<Item> files;
    std::vector<ArchiveName> names;
    std::uint64_t total = 0;
    std::error_code ec;
    // Called for its error alone: the walk below takes no error code, so an extraction folder that
    // cannot be read is reported here.
    folder_entries(from, ec);
    if (ec) throw HubError("The extracted RAR files could not be read (" + ec.message() + ").");
    for (const fs::path& entry : tree_entries_no_follow(from)) {
        const fs::file_type type = file_type_no_follow(entry);
        if (type == fs::file_type::none) throw HubError("The extracted RAR files could not be read.");
        const std::string rel = path_utf8(relative_to(entry, from));
        // The type comes from the disk, so a link that the tool's listing did not show is still
        // caught before the first copy.
        if (type == fs::file_type::symlink) throw RarRefusal(std::string(RAR_LINK_MESSAGE) + "\nEntry: " + rel);
        // Folders are passed over too. They are made later as the parents of files, so an empty
        // folder in the archive does not reach the target.
        if (type != fs::file_type::regular) continue;
        const MemberCheck check = check_archive_member_name(rel, dest);
        if (check.verdict == MemberVerdict::UnsafeName)
            throw RarRefusal(std::string(RAR_UNSAFE_PATH_MESSAGE) + "\nEntry: " + rel);
        if (!check.safe()) throw RarRefusal(std::string(RAR_OUTSIDE_MESSAGE) + "\nEntry: " + rel);
        const std::uintmax_t size = fs::file_size(entry, ec);
        if (ec) throw HubError("The extracted RAR files could not be read (" + ec.message() + ").");
        total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
        names.push_back({rel, false});
        files.push_back({entry, check.target});
    }
    if (const auto clash = find_windows_name_clash(names))
        throw RarRefusal(std::string(RAR_UNSAFE_PATH_MESSAGE) + "\nEntry: " + *clash);
    try {
        // Counts the files and bytes found on disk, where check_rar_entries went by the listing.
        // The error is raised again as RarRefusal, because the archive is at fault and not the
        // tool.
        check_archive_caps(archive, files.size(), total);
    } catch (const HubError& e) {
        throw RarRefusal(e.what());
    }
    // The room asked for before the tool ran was for the listed size.
    if (!listed.all_sizes || total > listed.bytes) require_free_space({{dest, total}, {then_copied_to, total}});
    // The target changes from here on. Any failure below rolls back what was noted here and passes
    // the same exception on.
    CreatedPaths created;
    try {
        created.make_dirs(to_path(dest));
        for (const Item& f : files) {
            const fs::path target = to_path(f.target);
            // Looked at for each file just before its copy: the target folder may already hold a
            // link of its own, which would carry the write somewhere else.
            const std::string link = first_link_below(to_path(dest), target);
            if (!link.empty()) throw HubError(std::string(RAR_LINK_MESSAGE) + "\nEntry: " + link);
            created.make_dirs(target.parent_path());
            // Noted before the copy, so that a file left half-written by a failure is known to the
            // rollback.
            created.note_file(target);
            fs::copy_file(f.source, target, fs::copy_options::overwrite_existing, ec);
            if (ec) throw HubError(write_failure_text(path_utf8(target), ec));
        }
    } catch (...) {
        created.roll_back();
        throw;
    }
}

// Several programs share a label, so "tar", "7-Zip", "7-Zip" reads "tar, 7-Zip", in the order
// first tried.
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
    // A lookup that raises ends the search, but the tools already added are kept and returned.
    try {
        using KF = platform::KnownFolder;
        if (platform::WINDOWS_BUILD) {
            add_tool(tools, RarToolKind::Tar, "tar", platform::find_system_tool("tar.exe"));  // System32 first
        } else {
            // bsdtar goes first because it reads RAR. A plain "tar" is often GNU tar, which does
            // not; its listing then fails and the next tool has its turn.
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
        note_ignored_failure();
    }
    return tools;
}

std::vector<std::string> list_rar_members(const std::string& archive_path, const std::string& archive_label) {
    const std::string archive = normalize_path(archive_path);
    refuse_archive_path_too_long_for_rar_tools(archive, archive_label);
    std::vector<std::string> tried;
    for (const RarTool& tool : find_rar_tools()) {
        // Skipped before its label is noted, so the failure message names only tools that were
        // really asked for a listing.
        if (tool.kind == RarToolKind::WinRar) continue;
        tried.push_back(tool.label);
        const auto entries = list_with(tool, archive);
        if (!entries) continue;
        // The names are checked as if extracted into a folder of their own.
        check_rar_entries(*entries, path_utf8(to_path(archive).parent_path() / "listing"), archive);
        std::vector<std::string> names;
        for (const RarEntry& e : *entries)
            if (!e.is_dir) names.push_back(e.name);
        return names;
    }
    throw HubError(failure_text(archive_label, tried));
}

bool extract_rar_with_available_tool(const std::string& archive_path, const std::string& dest_dir,
                                     const std::string& archive_label, const std::string& then_copied_to) {
    const std::string archive = normalize_path(archive_path);
    const std::string dest = normalize_path(dest_dir);
    refuse_archive_path_too_long_for_rar_tools(archive, archive_label);
    safe_makedirs(dest);
    std::vector<std::string> tried;
    // Filled by the first tool whose listing passes the check and used by the tools after it.
    // WinRAR.exe cannot list, so it gets to extract only when an earlier tool has listed the
    // archive.
    std::optional<Listed> listed;
    bool space_checked = false;
    for (const RarTool& tool : find_rar_tools()) {
        tried.push_back(tool.label);
        if (!listed) {
            const auto entries = list_with(tool, archive);
            if (!entries) continue;  // this tool cannot read it; the next may
            check_rar_entries(*entries, dest, archive);
            listed = listed_size(*entries);
        }
        // Each tool gets a new folder, so what a failed one left half-done does not mix with the
        // next one's files.
        PrivateTempDir temp("orvandel-rar-", "the RAR extraction");
        refuse_path_too_long_for_rar_tools(temp.str(), "the temporary folder",
                                           "Set TEMP to a folder with a shorter path, then try again.");
        if (!space_checked) {
            // Asked once, since the listed size stays the same for later tools. The same bytes are
            // counted for each of the three places because the files are copied from one to the
            // next.
            require_free_space({{temp.str(), listed->bytes}, {dest, listed->bytes}, {then_copied_to, listed->bytes}});
            space_checked = true;
        }
        // A failed tool wrote only to the temporary folder, so dest has none of its files and the
        // next tool can start over.
        if (!extract_with(tool, archive, temp.str())) continue;
        copy_extracted(temp.path(), dest, archive, *listed, then_copied_to);
        return true;
    }
    throw HubError(failure_text(archive_label, tried));
}

}  // namespace hub
