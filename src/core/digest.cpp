#include "core/digest.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <new>

#include <openssl/evp.h>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/lazy_library.h"
#include "platform/platform.h"

namespace hub {

namespace {

constexpr std::size_t CHUNK = 1024 * 1024;
// The read buffer starts on a page: the kernel's copy into a buffer 16 bytes into a page (where
// a vector's storage starts) took markedly longer, SHA-256 of 1 GiB 1.3 to 1.45 times
// `openssl dgst -sha256` against 0.9 times.
constexpr std::align_val_t DIGEST_BUFFER_ALIGNMENT{4096};
struct DigestBufferFree {
    void operator()(unsigned char* p) const { ::operator delete(p, DIGEST_BUFFER_ALIGNMENT); }
};
using DigestBuffer = std::unique_ptr<unsigned char, DigestBufferFree>;

// OpenSSL's digest entry points. Where the build names libcrypto's shared library
// (HUB_CRYPTO_SHARED_LIBRARY, on Linux) it is opened at the first digest: the idle window
// needs none of its megabytes. Elsewhere the entry points are the linked ones.
#define HUB_EVP_FUNCTIONS(X) \
    X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) \
    X(EVP_DigestFinal_ex) X(EVP_Digest) X(EVP_sha256)

struct EvpApi {
#define HUB_EVP_FIELD(f) decltype(&::f) f = nullptr;
    HUB_EVP_FUNCTIONS(HUB_EVP_FIELD)
#undef HUB_EVP_FIELD
};

EvpApi load_evp_api() {
    EvpApi api;
#if defined(HUB_CRYPTO_SHARED_LIBRARY)
    void* library = open_library_or_throw(HUB_CRYPTO_SHARED_LIBRARY, "digest library");
#define HUB_EVP_RESOLVE(f) \
    api.f = reinterpret_cast<decltype(api.f)>(library_symbol_or_throw(library, #f, "digest library"));
    HUB_EVP_FUNCTIONS(HUB_EVP_RESOLVE)
#undef HUB_EVP_RESOLVE
#else
#define HUB_EVP_LINKED(f) api.f = &::f;
    HUB_EVP_FUNCTIONS(HUB_EVP_LINKED)
#undef HUB_EVP_LINKED
#endif
    return api;
}

// Loaded once and kept; a failed load is tried again by the next digest.
const EvpApi& evp() {
    static const EvpApi api = load_evp_api();
    return api;
}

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
    void operator()(EVP_MD_CTX* c) const { evp().EVP_MD_CTX_free(c); }
};
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::atomic<FileDigestObserver> g_file_digest_observer{nullptr};

}  // namespace

void set_file_digest_observer_for_testing(FileDigestObserver observer) { g_file_digest_observer.store(observer); }

std::string sha256_file(const std::string& path) {
    if (const FileDigestObserver observe = g_file_digest_observer.load()) observe(path);
    const fs::path p = to_path(path);
    auto fail = [&](const std::string& why) { return HubError("Could not read " + path + ": " + why); };
    std::error_code ec;
    if (fs::is_directory(p, ec)) throw fail("it is a folder");
    std::unique_ptr<std::FILE, FileClose> f(platform::open_c_file(path, "rb"));
    if (!f) throw fail(std::error_code(errno, std::generic_category()).message());

    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(evp().EVP_MD_CTX_new());
    if (!ctx || evp().EVP_DigestInit_ex(ctx.get(), evp().EVP_sha256(), nullptr) != 1)
        throw fail("SHA-256 is not available");
    // One buffer per thread: an install digests every file it puts in, most of them small.
    thread_local const DigestBuffer buf(static_cast<unsigned char*>(::operator new(CHUNK, DIGEST_BUFFER_ALIGNMENT)));
    for (;;) {
        const std::size_t n = std::fread(buf.get(), 1, CHUNK, f.get());
        if (n > 0 && evp().EVP_DigestUpdate(ctx.get(), buf.get(), n) != 1) throw fail("SHA-256 failed");
        if (n < CHUNK) {
            if (std::ferror(f.get())) throw fail(std::error_code(errno, std::generic_category()).message());
            break;
        }
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (evp().EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) throw fail("SHA-256 failed");
    return to_hex(md, len);
}

Sha256Stream::Sha256Stream() {
    EVP_MD_CTX* ctx = evp().EVP_MD_CTX_new();
    if (!ctx || evp().EVP_DigestInit_ex(ctx, evp().EVP_sha256(), nullptr) != 1) {
        if (ctx) evp().EVP_MD_CTX_free(ctx);
        throw HubError("SHA-256 is not available");
    }
    ctx_ = ctx;
}

Sha256Stream::~Sha256Stream() {
    if (ctx_) evp().EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}

void Sha256Stream::update(const void* data, std::size_t size) {
    if (size > 0 && evp().EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size) != 1)
        throw HubError("SHA-256 failed");
}

std::string Sha256Stream::hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (evp().EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), md, &len) != 1) throw HubError("SHA-256 failed");
    return to_hex(md, len);
}

std::string sha256_hex(const void* data, std::size_t size) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (evp().EVP_Digest(data, size, md, &len, evp().EVP_sha256(), nullptr) != 1) throw HubError("SHA-256 failed");
    return to_hex(md, len);
}

bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace hub
