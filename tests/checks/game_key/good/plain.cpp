// Keys as parts of other words, and other upper-case texts, are no game keys.
const char* state_key = "sh2_profile_release_signature";
const char* button = "RE2_install";
const char* step = "STEP 2";
const char* other = "RE4R";
bool asks(const std::string& key) { return lane_controller(key)->guide_anchor(key) != nullptr; }
