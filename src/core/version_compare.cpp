/*
 * Splits version texts into runs of digits and compares them piece by piece. digit_parts serves
 * both uses: compare_versions keeps the pieces as text, so their length sets no limit, while
 * normalize_version_parts turns them into 64-bit numbers and caps them. Everything that is no
 * digit merely separates, so "1.2-rc3" reads as 1, 2, 3.
 */
#include "core/version_compare.h"

#include <algorithm>
#include <limits>

#include "core/fs_util.h"

namespace hub {

namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digit runs of the cleaned text, leading zeros dropped ("007" -> "7", "000" -> "0"),
// so that pieces of any length compare exactly: longer is larger, then by text.
std::vector<std::string> digit_parts(std::string_view version) {
    while (!version.empty() && is_ascii_space(version.front())) version.remove_prefix(1);
    while (!version.empty() && is_ascii_space(version.back())) version.remove_suffix(1);
    std::string text = ascii_lower(version);
    if (!text.empty() && text.front() == 'v') text.erase(0, 1);

    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_digit(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && is_digit(text[j])) ++j;
        std::string piece = text.substr(i, j - i);
        const std::size_t nz = piece.find_first_not_of('0');
        parts.push_back(nz == std::string::npos ? "0" : piece.substr(nz));
        i = j;
    }
    if (parts.empty()) parts.emplace_back("0");
    return parts;
}

// Relies on digit_parts having dropped leading zeros: "10" beats "9" by length, and between equal
// lengths text order is number order.
int compare_piece(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string json_text(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return v.get<std::string>();
    // A JSON number has no trailing zero left: 1.10 is dumped as 1.1 and reads as 1, 1, whereas
    // the string "1.10" reads as 1, 10.
    return v.dump();
}

}  // namespace

std::vector<std::uint64_t> normalize_version_parts(std::string_view version) {
    std::vector<std::uint64_t> out;
    for (const std::string& piece : digit_parts(version)) {
        std::uint64_t n = 0;
        for (char c : piece) {
            const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
            // Tested before multiplying, as the product could wrap. At n = 1844674407370955161 a 5
            // still fits and gives the largest value; a 6 does not, so the piece is capped.
            if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                n = std::numeric_limits<std::uint64_t>::max();
                break;
            }
            n = n * 10 + d;
        }
        out.push_back(n);
    }
    return out;
}

std::vector<std::uint64_t> normalize_version_parts(const Json& version) {
    return normalize_version_parts(std::string_view(json_text(version)));
}

int compare_versions(std::string_view left, std::string_view right) {
    std::vector<std::string> a = digit_parts(left);
    std::vector<std::string> b = digit_parts(right);
    const std::size_t n = std::max(a.size(), b.size());
    // Padding makes missing pieces count as zero: "1.2" against "1.2.1" becomes 1, 2, 0 against 1,
    // 2, 1 and gives -1.
    a.resize(n, "0");
    b.resize(n, "0");
    for (std::size_t i = 0; i < n; ++i) {
        if (const int c = compare_piece(a[i], b[i]); c != 0) return c;
    }
    return 0;
}

bool is_newer_version(std::string_view candidate_version, std::string_view current_version) {
    return compare_versions(candidate_version, current_version) > 0;
}

}  // namespace hub
