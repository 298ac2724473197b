// The child program of the Windows process tests. What it is asked to do comes first:
//   args A...          prints its arguments as a JSON array
//   env NAME...        prints those variables as a JSON object (null when unset)
//   write FILE A...    writes {"args": [...], "cwd": "..."} to FILE (for starts whose output is not read)
//   exe                prints its own path as the platform layer finds it
//   console TEXT       prints TEXT in the console's code page, as cmd, sc and tasklist do
//   oem TEXT           prints TEXT in the OEM code page, whatever the console's is
//   tree PIDFILE       starts a copy of itself that sleeps, writes that copy's id to PIDFILE, sleeps
//   sleep MS           sleeps
//   exit N             prints "bye" and ends with N
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_native.h"

using hub::platform::native::narrow;
using hub::platform::native::widen;

namespace {

void print(const std::string& bytes) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

std::wstring self_path() {
    std::wstring buf(32768, L'\0');
    buf.resize(GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size())));
    return buf;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(narrow(argv[i]));
    if (args.empty()) return 2;
    const std::string mode = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());

    if (mode == "args") {
        print(nlohmann::json(rest).dump());
    } else if (mode == "env") {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& name : rest) {
            const auto v = hub::platform::get_env(name);
            out[name] = v ? nlohmann::json(*v) : nlohmann::json();
        }
        print(out.dump());
    } else if (mode == "write" && !rest.empty()) {
        wchar_t cwd[32768];
        const DWORD n = GetCurrentDirectoryW(32768, cwd);
        const nlohmann::json out = {{"args", std::vector<std::string>(rest.begin() + 1, rest.end())},
                                    {"cwd", narrow(std::wstring(cwd, n))}};
        // Written beside and renamed, so a reader never sees half a file.
        const std::wstring target = widen(rest[0]), tmp = target + L".part";
        {
            std::ofstream f(std::filesystem::path(tmp), std::ios::binary);
            f << out.dump();
        }
        MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    } else if (mode == "exe") {
        print(hub::platform::executable_path());
    } else if ((mode == "console" || mode == "oem") && !rest.empty()) {
        UINT cp = mode == "oem" ? 0 : GetConsoleOutputCP();
        if (cp == 0) cp = GetOEMCP();
        const std::wstring w = widen(rest[0]);
        const int n = WideCharToMultiByte(cp, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(size_t(n > 0 ? n : 0), '\0');
        WideCharToMultiByte(cp, 0, w.data(), int(w.size()), bytes.data(), n, nullptr, nullptr);
        print(bytes);
    } else if (mode == "tree" && !rest.empty()) {
        const std::wstring exe = self_path();
        std::wstring cmd = L"\"" + exe + L"\" sleep 60000";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return 3;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        std::ofstream(std::filesystem::path(widen(rest[0]))) << pi.dwProcessId;
        print("started\n");
        Sleep(60000);
    } else if (mode == "sleep" && !rest.empty()) {
        Sleep(DWORD(std::stoul(rest[0])));
    } else if (mode == "exit" && !rest.empty()) {
        print("bye");
        return std::stoi(rest[0]);
    } else {
        return 2;
    }
    return 0;
}
