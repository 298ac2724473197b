// RAR archives, handed to whichever outside extractor the machine has: tar (bsdtar
// reads RAR), 7-Zip or UnRAR/WinRAR, each started by absolute path from its install
// folder before any search path, with its arguments as a list, standard input closed,
// the tools' non-interactive switches and a time limit.
//
// The archive is listed first and refused when an entry is absolute, drive-lettered,
// UNC, holds "..", ':' or a device name, or is a link; only then is it extracted, into
// a fresh private temporary folder, which is walked without following links (a link
// there refuses the archive) before its regular files are copied to the target.
//
// Every call blocks while the tools run (up to RAR_EXTRACT_TIMEOUT): run it on a worker.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"

namespace hub {

inline constexpr std::chrono::seconds RAR_LIST_TIMEOUT{60};
inline constexpr std::chrono::seconds RAR_EXTRACT_TIMEOUT{600};

inline constexpr const char* RAR_UNSAFE_PATH_MESSAGE = "The RAR archive contains an unsafe file path and was not extracted.";
inline constexpr const char* RAR_OUTSIDE_MESSAGE =
    "The RAR archive tried to extract outside its target folder and was not extracted.";
inline constexpr const char* RAR_LINK_MESSAGE = "The RAR archive contains a link entry and was not extracted.";
// The first sentence of the failure for Silent Hill 2's enhancer archive.
inline constexpr const char* SH2_ENHANCER_RAR_LABEL = "SH2 Nexus profile";

enum class RarToolKind { Tar, SevenZip, UnRar, WinRar };

struct RarTool {
    RarToolKind kind = RarToolKind::Tar;
    std::string label;    // "tar", "7-Zip", "WinRAR/UnRAR": named in the failure message
    std::string program;  // absolute path
};

// The extractors found, in the order they are tried: tar; 7-Zip from the Program Files
// folders, then the search path; UnRAR and WinRAR from the Program Files folders, then
// UnRAR on the search path. Each path once. Never raises.
std::vector<RarTool> find_rar_tools();

struct RarEntry {
    std::string name;  // as the tool lists it
    bool is_dir = false;
    bool is_link = false;  // symbolic or hard link, junction, reference
    std::optional<std::uint64_t> size{};  // unpacked bytes, when the listing states them
};

// The archive was refused for what it holds (an unsafe or clashing name, a link, the caps),
// not for a tool that could not read it; what() says why.
class RarRefusal : public HubError {
public:
    using HubError::HubError;
};

// The listings of the three tools. An empty answer means the output held no entry
// (or, for tar, the two listings do not match), which counts as a failed listing.
std::vector<RarEntry> parse_tar_listing(const std::string& names_output, const std::string& verbose_output);
std::vector<RarEntry> parse_7z_listing(const std::string& slt_output);
std::vector<RarEntry> parse_unrar_listing(const std::string& technical_output);

// Raises RarRefusal with the refusal text and "\nEntry: <name>" at the first unsafe entry,
// under the ZIP path's name rules (two names Windows takes for one file, a file where a
// folder is, a control character), or when the archive (named by archive_path) is over the
// shared caps on entries, unpacked size and swell.
void check_rar_entries(const std::vector<RarEntry>& entries, const std::string& target_dir,
                       const std::string& archive_path = "");

// The names of the archive's files (folders left out), listed by the first tool that can,
// after the entry check. Raises HubError: a refusal, or no tool could list it.
std::vector<std::string> list_rar_members(const std::string& archive_path, const std::string& archive_label = "");

// Lists, checks and extracts the archive into dest_dir (created) with the first tool
// that succeeds; answers true. A refused entry raises at once, before any extraction;
// when every tool failed (or none is installed) it raises "The <label> is a RAR archive,
// and the Hub could not extract it automatically. Install 7-Zip or WinRAR, then try
// the install step again. Tried: <labels>." ("no supported extractor found" when none
// was tried). `archive_label` "" names it "RAR archive".
// Before the tool runs, the drives of the private temporary folder, dest_dir and
// `then_copied_to` (where the caller copies the files next; "" for none) must have room for
// the listed size; the extracted files are held to the name rules and the caps again, and
// need room for what they really hold.
bool extract_rar_with_available_tool(const std::string& archive_path, const std::string& dest_dir,
                                     const std::string& archive_label = "", const std::string& then_copied_to = "");

}  // namespace hub
