bool is_first(const std::string& key) { return key == "RE2"; }
const char* label = "Silent Hill 2";  // a name, not a key
std::set<std::string> keys = {"SH2", "CRYSIS"};
