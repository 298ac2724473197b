// Listed once, written twice: the second place is new.
void keep(const std::string& a, const std::string& b) {
    copy_file_with_dirs(a, b);
    copy_file_with_dirs(b, a);
}
