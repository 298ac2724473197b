// The Windows test program is built without OpenSSL: SHA-256 comes from Windows itself.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <vector>

#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"

namespace hub {
namespace {

// One running SHA-256: the constructor opens the provider and the hash or throws, add() feeds
// bytes in order, and hex() ends it. Both the one-shot functions and Sha256Stream go through it.
class Sha256 {
public:
    Sha256() {
        if (BCryptOpenAlgorithmProvider(&alg_, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
            BCryptCreateHash(alg_, &hash_, nullptr, 0, nullptr, 0, 0) != 0)
            throw HubError("SHA-256 is not available.");
    }
    ~Sha256() {
        // The hash goes before the provider it was created from.
        if (hash_) BCryptDestroyHash(hash_);
        if (alg_) BCryptCloseAlgorithmProvider(alg_, 0);
    }
    void add(const void* data, std::size_t size) {
        BCryptHashData(hash_, static_cast<PUCHAR>(const_cast<void*>(data)), ULONG(size), 0);
    }
    // Call once, after the last add(): finishing closes the hash to more data.
    std::string hex() {
        unsigned char out[32];
        BCryptFinishHash(hash_, out, sizeof(out), 0);
        static const char* digits = "0123456789abcdef";
        std::string s;
        // High four bits first, so the byte 0xAF becomes "af" and 32 bytes give 64 digits.
        for (unsigned char c : out) s += digits[c >> 4], s += digits[c & 15];
        return s;
    }

private:
    BCRYPT_ALG_HANDLE alg_ = nullptr;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

namespace {
std::atomic<FileDigestObserver> g_file_digest_observer{nullptr};
}  // namespace

void set_file_digest_observer_for_testing(FileDigestObserver observer) { g_file_digest_observer.store(observer); }

std::string sha256_file(const std::string& path) {
    // Loaded once, so a change from another thread cannot fall between the null test and the call.
    // It runs before the open, so unreadable paths are reported too.
    if (const FileDigestObserver observe = g_file_digest_observer.load()) observe(path);
    std::ifstream in(to_path(path), std::ios::binary);
    if (!in) throw HubError("The file " + path + " could not be read.");
    Sha256 h;
    // Read in 1 MiB pieces. The last, short read fails but still leaves a count, so a 1.5 MiB file
    // adds 1048576 and then 524288 bytes.
    std::vector<char> buf(1 << 20);
    while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) h.add(buf.data(), std::size_t(in.gcount()));
    return h.hex();
}

std::string sha256_hex(const void* data, std::size_t size) {
    Sha256 h;
    h.add(data, size);
    return h.hex();
}

Sha256Stream::Sha256Stream() : ctx_(new Sha256) {}
// The cast back to the real type is what makes delete run its destructor.
Sha256Stream::~Sha256Stream() { delete static_cast<Sha256*>(ctx_); }
void Sha256Stream::update(const void* data, std::size_t size) { static_cast<Sha256*>(ctx_)->add(data, size); }
std::string Sha256Stream::hex() { return static_cast<Sha256*>(ctx_)->hex(); }

// Takes either letter case, while hex() writes lower case only.
bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace hub
