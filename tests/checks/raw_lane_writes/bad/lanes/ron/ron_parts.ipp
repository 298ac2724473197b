// Template parts.
template <class P> void drop(const P& p) { std::filesystem::remove(p); }
