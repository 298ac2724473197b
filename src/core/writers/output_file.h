// A file written at the path given: what the kit's forms write with. Not for a lane (checked by
// the build).
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "core/fs_util.h"
#include "core/write_guard.h"

namespace hub {

// A file opened for writing (wide name on Windows) whose errors name their cause.
class OutputFile {
public:
    // None: each write goes to the file as it is (for callers that write large chunks).
    enum class Buffering { Stdio, None };
    // Raises HubError when the file cannot be created.
    explicit OutputFile(const fs::path& path, Buffering buffering = Buffering::Stdio);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    void write(const void* data, std::size_t size);  // raises HubError
    void close();                                    // raises HubError; flushes

private:
    void fail(int err);
    fs::path path_;
    std::FILE* file_ = nullptr;
};

// Test switch: while set, OutputFile::write asks it first; a non-zero answer is taken as
// the write's error (a full disk, say). nullptr turns it off.
using WriteFault = std::error_code (*)(const std::string& path);
void set_write_fault_for_testing(WriteFault fault);

}  // namespace hub
