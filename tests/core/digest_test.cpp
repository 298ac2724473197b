/*
 * Checks SHA-256 of a file and of a memory buffer against the same fixed digests, so both routes
 * must agree, and checks that a path with no readable file behind it raises HubError.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "core/digest.h"
#include "core/errors.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::write_file;

namespace {

class DigestTest : public hub::test::HubTest {};

TEST_F(DigestTest, KnownDigests) {
    // The last case spans three 1 MiB chunks with a short tail.
    std::string long_input(5 * 1024 * 1024 / 2 + 7, '\0');
    // 251 does not divide 1 MiB (1048576 % 251 is 149), so the second chunk starts at 149 instead
    // of 0 and a repeated or swapped chunk changes the digest.
    for (size_t i = 0; i < long_input.size(); ++i) long_input[i] = char(i % 251);
    const struct {
        std::string contents;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {long_input, "ffe7fe4b5e2866a0433ec4ae27932c3f50ef8b8ff5b4aa4bc3808aaf8bd2dd70"},
    };
    for (const auto& c : cases) {
        const fs::path file = root() / "f.bin";
        write_file(file, c.contents);
        EXPECT_EQ(hub::sha256_file(file.string()), c.digest) << c.contents.size() << " bytes";
        EXPECT_EQ(hub::sha256_hex(c.contents.data(), c.contents.size()), c.digest);
    }
}

TEST_F(DigestTest, UnreadableFileRaises) {
    EXPECT_THROW(hub::sha256_file((root() / "missing.zip").string()), hub::HubError);
    // The folder exists, so testing for existence alone would not raise here.
    EXPECT_THROW(hub::sha256_file(root().string()), hub::HubError);
}

}  // namespace
