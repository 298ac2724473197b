/*
 * Reads a JSON file of named outside addresses, each with an optional URL and SHA-256 pin, and
 * answers lookups by name from one table shared by the whole process. The first lookup loads the
 * table unless use_address_table has already put one in place, and a mutex guards both paths.
 * Entries are checked while reading, so a lookup finds either a value that passed or an empty
 * string. address_url passes its result through apply_test_origin, while the origin, host and path
 * come from the stored URL.
 */
#include "core/addresses.h"

#include <mutex>
#include <optional>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/json_file.h"

namespace hub {

namespace {

// Accepts lower-case digits only, so the reader lowers a pin before testing it.
bool is_hex_digest(const std::string& s) {
    if (s.size() != 64) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Only web addresses: anything else would be handed to the shell as a file or program.
bool is_web_address(const std::string& s) {
    return (istarts_with(s, "https://") || istarts_with(s, "http://")) &&
           s.find_first_of(" \t\r\n\"<>\\") == std::string::npos;
}

struct Running {
    std::mutex mutex;
    std::optional<AddressTable> table;
};

Running& running() {
    static Running r;
    return r;
}

// Under the lock: the table, read from beside the program at the first call.
const AddressTable& loaded(Running& r) {
    // A failed read also fills the table, with no entries and a problem text, so the file is not
    // tried again on later lookups.
    if (!r.table) r.table = read_address_file(resource_path(ADDRESS_FILE_NAME));
    return *r.table;
}

// Returns a copy because use_address_table may replace the table once the lock is released. An
// unknown name gives the same empty entry as an unset one.
OutsideAddress find_entry(std::string_view name) {
    Running& r = running();
    std::lock_guard lock(r.mutex);
    const AddressTable& t = loaded(r);
    const auto it = t.entries.find(name);
    return it == t.entries.end() ? OutsideAddress{} : it->second;
}

// "https://host[:port]" and the rest of an address.
std::pair<std::string, std::string> split_origin(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    // The search starts past the scheme's own slashes: for "https" the separator is at 5, so it
    // begins at 8, the first character of the host.
    const std::size_t rest = url.find_first_of("/?#", scheme + 3);
    if (rest == std::string::npos) return {url, ""};
    return {url.substr(0, rest), url.substr(rest)};
}

}  // namespace

AddressTable read_address_file(const std::string& path) {
    AddressTable out;
    const std::string shown = path.empty() ? std::string(ADDRESS_FILE_NAME) : path;
    const auto unset_all = [&](const std::string& why) {
        // Entries stored before an exception are dropped too, so a failed read leaves no partial
        // table.
        out.entries.clear();
        out.problem = "The address file " + shown + " " + why + "; every outside address is unset.";
        return out;
    };
    try {
        if (path.empty() || !path_is_file(to_path(path))) return unset_all("is missing");
        const std::optional<Json> doc = read_json_file(path);
        if (!doc) return unset_all("could not be read as JSON");
        if (!doc->is_object()) return unset_all("does not hold a JSON object");
        std::vector<std::string> bad;
        // One bad entry is skipped and named in the problem text; the others stay usable.
        for (const auto& [name, value] : doc->items()) {
            if (!value.is_object()) {
                bad.push_back(name);
                continue;
            }
            // A missing key leaves its field empty, which is accepted; a value that is not a
            // string rejects the whole entry.
            OutsideAddress a;
            const auto url = value.find("url");
            const auto sha = value.find("sha256");
            if (url != value.end() && !url->is_string()) {
                bad.push_back(name);
                continue;
            }
            if (url != value.end()) a.url = std::string(trim_whitespace(url->get_ref<const std::string&>()));
            if (sha != value.end()) {
                if (!sha->is_string()) {
                    bad.push_back(name);
                    continue;
                }
                a.sha256 = ascii_lower(std::string(trim_whitespace(sha->get_ref<const std::string&>())));
            }
            // A half-set entry is worse than an unset one: a wrong pin refuses every
            // download, a non-web address would be started as a program.
            if ((!a.url.empty() && !is_web_address(a.url)) || (!a.sha256.empty() && !is_hex_digest(a.sha256))) {
                bad.push_back(name);
                continue;
            }
            out.entries[name] = std::move(a);
        }
        if (!bad.empty()) {
            std::string names;
            for (const std::string& n : bad) names += (names.empty() ? "" : ", ") + n;
            out.problem = "The address file " + shown + " has entries that are not an address (" + names +
                          "); they are unset.";
        }
        return out;
    } catch (const std::exception& e) {
        return unset_all(std::string("could not be read (") + e.what() + ")");
    }
}

// Called before the first lookup, this keeps the address file from being read at all.
void use_address_table(AddressTable table) {
    Running& r = running();
    std::lock_guard lock(r.mutex);
    r.table = std::move(table);
}

std::string address_file_problem() {
    Running& r = running();
    std::lock_guard lock(r.mutex);
    return loaded(r).problem;
}

std::string address_url(std::string_view name) {
    const OutsideAddress a = find_entry(name);
    // An unset address stays empty, so callers can test for that; apply_test_origin sees only real
    // URLs.
    return a.url.empty() ? std::string() : apply_test_origin(a.url);
}

std::string address_sha256(std::string_view name) { return find_entry(name).sha256; }

std::string address_origin(std::string_view name) { return split_origin(find_entry(name).url).first; }

std::string address_host(std::string_view name) {
    std::string origin = split_origin(find_entry(name).url).first;
    const std::size_t scheme = origin.find("://");
    // A port stays part of the result, as in "host:8080".
    return scheme == std::string::npos ? std::string() : origin.substr(scheme + 3);
}

std::string address_path(std::string_view name) {
    // The rest still includes a query or fragment. Trailing slashes go, so "/a/b/" gives "/a/b"
    // and "/" gives an empty string.
    std::string rest = split_origin(find_entry(name).url).second;
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    return rest;
}

std::string unset_address_message(std::string_view what, std::string_view instead) {
    std::string out = "This build has no address for " + std::string(what) + " yet.";
    if (!instead.empty()) out += "\n\n" + std::string(instead);
    return out;
}

}  // namespace hub
