// The fields the hub reads from the Epic Games launcher's JSON files (its ".item"
// manifests and its installed list). Parsed JSON in, no file touched here.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "core/json.h"

namespace hub {

// The value of a field that holds something; the launcher writes its keys capitalised,
// some versions with a lower-case first letter. nullptr when missing or empty.
const Json* epic_field_value(const Json& object, const std::string& name);
// The field as text (a number or other value as JSON), "" when it holds nothing.
std::string epic_field(const Json& object, const std::string& name);
// The named fields' texts joined by spaces, in lower case: what a game's words are sought in.
std::string epic_haystack(const Json& object, std::initializer_list<const char*> names);
bool epic_holds_any(const std::string& text, const std::vector<std::string>& words);

}  // namespace hub
