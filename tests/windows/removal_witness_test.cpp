// What a removal tells of a file the restore put back, read from the file itself: Windows keeps
// write times in 100 ns ticks, so a file of the same size put back within the same second still
// shows another time than the hub's file had.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/removal_outcome.h"
#include "core/removal_report.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"
#include "platform/platform.h"
#include "win_test_env.h"

namespace hub {
namespace {

using wintest::read_file;
using wintest::write_file;

constexpr const char* KEY = "RE2-Tarnvik";
constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;

void set_write_ticks(const std::string& file, std::int64_t ticks) {
    const HANDLE h = CreateFileW(to_path(file).wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << file;
    const FILETIME t{DWORD(std::uint64_t(ticks) & 0xFFFFFFFFu), DWORD(std::uint64_t(ticks) >> 32)};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t)) << file;
    CloseHandle(h);
}

class WinRemovalWitnessTest : public wintest::WinTest {};

TEST_F(WinRemovalWitnessTest, ASameSizeFilePutBackWithinTheSameSecondIsNamedPutBack) {
    struct Case {
        const char* what;
        bool restore;  // the restore puts the game's file back; else the hub's file stands as it was
    };
    for (const Case& c : {Case{"the game's file put back 0.6 s after the hub's was written", true},
                          Case{"the hub's file left as it stands", false}}) {
        SCOPED_TRACE(c.what);
        const std::string place = at(c.restore ? "put-back" : "left");
        const std::string game = place + "\\Game", file = game + "\\dinput8.dll";
        write_file(game + "\\re2.exe", "game exe");
        write_file(file, "original dinput8");
        write_file(place + "\\pkg\\dinput8.dll", "framework dinput");  // the same size
        {
            InstallTransaction tx(game, KEY, {"Tarnvik REFramework", "RE2"});
            tx.copy_file(place + "\\pkg\\dinput8.dll", "dinput8.dll");
            tx.commit();
        }
        // The hub's file written 0.1 s into a second, the one put back 0.7 s into the same second.
        const std::int64_t second = platform::write_ticks_now() / TICKS_PER_SECOND * TICKS_PER_SECOND;
        set_write_ticks(file, second + TICKS_PER_SECOND / 10);
        const RemovalWitness witness(game, {"dinput8.dll"});
        if (c.restore) {
            restore_component(game, KEY);
            ASSERT_EQ(read_file(file), "original dinput8");
            set_write_ticks(file, second + 7 * TICKS_PER_SECOND / 10);
        }
        RemovalOutcome outcome;
        outcome.put_back = witness.put_back({"dinput8.dll"});
        ASSERT_EQ(outcome.put_back.size(), c.restore ? 1u : 0u) << "put back " << outcome.put_back.size();
        if (c.restore) {
            EXPECT_TRUE(same_path(outcome.put_back[0], file)) << outcome.put_back[0];
        }
        EXPECT_EQ(removal_event_details(outcome).value("put_back", 0), c.restore ? 1 : 0);
    }
}

}  // namespace
}  // namespace hub
