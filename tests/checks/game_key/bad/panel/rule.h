inline bool special(std::string_view key) { return key == "RE9"; }
