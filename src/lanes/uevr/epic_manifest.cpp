/*
 * Looks up launcher fields under either spelling of the key and turns them into text that can be
 * searched for a game's words. epic_field_value makes the choice, epic_field turns its answer into
 * text, and epic_haystack joins and lowers those texts for epic_holds_any.
 */
#include "lanes/uevr/epic_manifest.h"

#include <algorithm>
#include <cctype>

#include "core/fs_util.h"

namespace hub {

// The launcher writes its keys capitalised, some versions with a lower-case first letter.
const Json* epic_field_value(const Json& object, const std::string& name) {
    const auto filled = [](const Json& v) {
        if (v.is_null()) return false;
        if (v.is_string()) return !v.get_ref<const std::string&>().empty();
        // Numbers and booleans count as filled, even 0 and false; only empty arrays and objects
        // are refused here.
        return !(v.is_array() || v.is_object()) || !v.empty();
    };
    const auto upper = object.find(name);
    if (upper != object.end() && filled(*upper)) return &*upper;
    std::string lower = name;
    // The cast matters because std::tolower is undefined for negative char values.
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    const auto low = object.find(lower);
    if (low != object.end() && filled(*low)) return &*low;
    return nullptr;
}

std::string epic_field(const Json& object, const std::string& name) {
    const Json* v = epic_field_value(object, name);
    if (!v) return {};
    return v->is_string() ? v->get<std::string>() : v->dump();
}

std::string epic_haystack(const Json& object, std::initializer_list<const char*> names) {
    std::string out;
    for (const char* name : names) {
        if (!out.empty()) out += ' ';
        out += epic_field(object, name);
    }
    return ascii_lower(out);
}

bool epic_holds_any(const std::string& text, const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return text.find(w) != std::string::npos; });
}

}  // namespace hub
