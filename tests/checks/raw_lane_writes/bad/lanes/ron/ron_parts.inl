// Written as an inline part.
inline void overwrite(const fs::path& p) { fs::resize_file(p, 0); }
