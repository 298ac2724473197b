#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hub {
// Lower-case hex SHA-256 of a file, read in 1 MiB chunks. Raises HubError when unreadable.
std::string sha256_file(const std::string& path);
std::string sha256_hex(const void* data, std::size_t size);
// SHA-256 of bytes given piece by piece: a copy digests what it writes in the same read.
class Sha256Stream {
public:
    Sha256Stream();  // raises HubError when SHA-256 is not available
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void update(const void* data, std::size_t size);
    // Lower-case hex of everything given; once.
    std::string hex();

private:
    void* ctx_ = nullptr;
};
// Test seam: told the path of each file sha256_file reads (nullptr: none).
using FileDigestObserver = void (*)(const std::string& path);
void set_file_digest_observer_for_testing(FileDigestObserver observer);
// 64 hexadecimal digits, either letter case.
bool is_sha256_hex(std::string_view text);
}  // namespace hub
