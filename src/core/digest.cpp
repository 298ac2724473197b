#include "core/digest.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include <openssl/evp.h>

#include "core/errors.h"
#include "core/fs_util.h"
#include "platform/platform.h"

namespace hub {

namespace {

constexpr std::size_t CHUNK = 1024 * 1024;

std::string to_hex(const unsigned char* bytes, unsigned int n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned int i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string sha256_file(const std::string& path) {
    const fs::path p = to_path(path);
    auto fail = [&](const std::string& why) { return HubError("Could not read " + path + ": " + why); };
    std::error_code ec;
    if (fs::is_directory(p, ec)) throw fail("it is a folder");
    std::unique_ptr<std::FILE, FileClose> f(platform::open_c_file(path, "rb"));
    if (!f) throw fail(std::error_code(errno, std::generic_category()).message());

    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw fail("SHA-256 is not available");
    std::vector<unsigned char> buf(CHUNK);
    for (;;) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buf.data(), n) != 1) throw fail("SHA-256 failed");
        if (n < buf.size()) {
            if (std::ferror(f.get())) throw fail(std::error_code(errno, std::generic_category()).message());
            break;
        }
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) throw fail("SHA-256 failed");
    return to_hex(md, len);
}

std::string sha256_hex(const void* data, std::size_t size) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data, size, md, &len, EVP_sha256(), nullptr) != 1) throw HubError("SHA-256 failed");
    return to_hex(md, len);
}

bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace hub
