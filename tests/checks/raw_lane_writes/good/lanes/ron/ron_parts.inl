// Reads only.
inline bool present(const fs::path& p) { return fs::exists(p); }
