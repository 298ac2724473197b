// A listed place, as often as listed.
void keep(const std::string& a, const std::string& b) { copy_file_with_dirs(a, b); }
