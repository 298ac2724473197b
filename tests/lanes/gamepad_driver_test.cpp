// The gamepad driver test over a stand-in registry and a scripted service query, and the
// rules of the re-check when the user comes back to the window.
#include <gtest/gtest.h>

#include "core/fs_util.h"
#include "lanes/re/gamepad_driver.h"
#include "support/fake_registry.h"
#include "support/scripted_commands.h"
#include "support/temp_env.h"

namespace hub {
namespace {

// Checks how the ViGEmBus probe reaches its answer from the registry, the service query and the
// vendor folders, then the status text and the timing of the focus re-check. Probe tests script
// the service query first, then call probe_with(), which fills a registry and runs the probe
// against it. The status text and the focus check take their inputs as arguments, so those tests
// need neither.
class GamepadDriverTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        // Both variables point below the test's own root, so a driver installed on the machine
        // running the tests cannot turn up in the folder check. Neither folder is created here.
        set_env("ProgramFiles", path_utf8(root() / "pf"));
        set_env("ProgramFiles(x86)", path_utf8(root() / "pf86"));
    }
    void TearDown() override {
        forget_vigembus_answer();
        test::HubTest::TearDown();
    }
    // Each call builds its own registry, so one probe's entries don't reach the next. The entries
    // are committed after fill has run, and reg stays in scope until the probe has returned.
    bool probe_with(const std::function<void(test::FakeRegistry&)>& fill) {
        test::FakeRegistry reg(*this);
        reg.set("HKLM\\SOFTWARE\\Vendor", "x", "y");  // the seam on: the Windows branches run
        fill(reg);
        reg.commit();
        return probe_vigembus_driver();
    }
};

TEST_F(GamepadDriverTest, ProbeOrderOverRegistryServiceAndFolders) {
    test::ScriptedCommands sc;
    sc.answer = [](const std::string&, const std::vector<std::string>& args) {
        EXPECT_EQ(args, (std::vector<std::string>{"query", "ViGEmBus"}));
        return test::ScriptedCommands::output(1060, "The specified service does not exist as an installed service.");
    };
    EXPECT_FALSE(probe_with([](test::FakeRegistry&) {}));
    // With no registry entry to go by, the probe had to ask the service query, once.
    EXPECT_EQ(sc.programs(), (std::vector<std::string>{"sc.exe"}));

    // The service key answers without starting the query.
    EXPECT_TRUE(probe_with([](test::FakeRegistry& r) { r.add_key("HKLM\\" + std::string(VIGEMBUS_SERVICE_KEY)); }));
    // programs() adds up over probes, so a count still at 1 means the second probe ran nothing.
    EXPECT_EQ(sc.programs().size(), 1u);

    struct Entry {
        const char* key;
        const char* name;
        bool found;
    };
    const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{x}";
    const std::string wow = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{x}";
    // The names cover mixed letter case, a version suffix and the vendor's name alone; the last
    // row shows that "Gamepad" by itself is not enough. The query still answers 1060, so a true
    // can come only from the uninstall entry.
    for (const auto& [key, name, found] :
         {Entry{"HKLM", "Nefarius ViRTUAL Gamepad EMULATION Bus Driver", true}, Entry{"HKCU", "ViGEm Bus", true},
          Entry{"HKLM-wow", "Nefarius Software Solutions e.U.", true}, Entry{"HKCU-wow", "vigembus 1.22", true},
          Entry{"HKLM", "Some Gamepad Tool", false}}) {
        SCOPED_TRACE(std::string(key) + ": " + name);
        const std::string k = std::string(key);
        const std::string path = (k.rfind("HKLM", 0) == 0 ? "HKLM\\" : "HKCU\\") +
                                 (k.find("wow") != std::string::npos ? wow : uninstall);
        EXPECT_EQ(probe_with([&, name = name](test::FakeRegistry& r) { r.set(path, "DisplayName", name); }), found);
    }

    // The query times out: the uninstall entries and the vendor folders are still tested.
    sc.answer = [](const std::string&, const std::vector<std::string>&) { return test::ScriptedCommands::timed_out(); };
    // A timeout alone counts as not found. The same probe turns true below once the vendor folder
    // exists under ProgramFiles(x86).
    EXPECT_FALSE(probe_with([](test::FakeRegistry&) {}));
    std::filesystem::create_directories(root() / "pf86" / "Nefarius Software Solutions" / "ViGEm Bus Driver");
    EXPECT_TRUE(probe_with([](test::FakeRegistry&) {}));
}

// The registry holds no driver entry and no vendor folder exists, so the query's result alone
// decides. Exit code 0 is enough without output, and output describing the service is enough
// despite exit code 1.
TEST_F(GamepadDriverTest, ServiceQueryAnswers) {
    test::ScriptedCommands sc;
    struct Case {
        platform::CommandResult result;
        bool found;
    };
    // Left at its defaults, as the result of a query that never ran.
    platform::CommandResult not_started;
    for (const auto& [result, found] :
         {Case{test::ScriptedCommands::output(0, ""), true},
          Case{test::ScriptedCommands::output(1, "SERVICE_NAME: ViGEmBus\n STATE : 1 STOPPED"), true},
          Case{test::ScriptedCommands::output(1060, "does not exist"), false},
          Case{test::ScriptedCommands::timed_out(), false}, Case{not_started, false}}) {
        // Captured by copy, because sc.answer outlives the loop variable.
        sc.answer = [r = result](const std::string&, const std::vector<std::string>&) { return r; };
        EXPECT_EQ(probe_with([](test::FakeRegistry&) {}), found) << result.exit_code << " " << result.output;
    }
}

TEST_F(GamepadDriverTest, NotWindowsNeverFinds) {
    test::ScriptedCommands sc;
    // This answer would count as found if it were asked for, so the false below shows that the
    // query was not consulted. No fake registry is set up here, which keeps the Windows branches
    // off.
    sc.answer = [](const std::string&, const std::vector<std::string>&) { return test::ScriptedCommands::output(0, ""); };
    EXPECT_FALSE(probe_vigembus_driver());
    EXPECT_TRUE(sc.programs().empty());
}

TEST_F(GamepadDriverTest, StatusTextFirstMatchingRowWins) {
    // A detected driver outranks the stored status, even "needs_install". The stored status
    // matters only when the second argument is false.
    EXPECT_EQ(get_vigembus_status_text(std::string("needs_install"), true), "ViGEmBus Detected");
    EXPECT_EQ(get_vigembus_status_text(std::string("installed"), false), "ViGEmBus Confirmed");
    EXPECT_EQ(get_vigembus_status_text(std::string("needs_install"), false), "ViGEmBus Install Page Opened");
    EXPECT_EQ(get_vigembus_status_text(std::nullopt, false), "ViGEmBus Not Detected / Not Confirmed");
}

TEST(VigembusFocusCheck, ArmScheduleThrottleAndClear) {
    VigembusFocusCheck check;
    EXPECT_FALSE(check.should_schedule(true, false));
    check.arm(std::nullopt, std::string("RE2"));
    EXPECT_FALSE(check.pending()) << "only RE4 and RE9 arm it";

    check.arm(std::string("RE4"), std::string("RE9"));
    // Both keys could arm the check; the first argument wins.
    EXPECT_EQ(check.game_key(), std::optional<std::string>("RE4"));
    EXPECT_FALSE(check.should_schedule(false, false)) << "a popup's focus";
    EXPECT_FALSE(check.should_schedule(true, true)) << "one timer at a time";
    EXPECT_TRUE(check.should_schedule(true, false));

    // The key stored when armed decides, whatever is selected now.
    EXPECT_EQ(check.begin_probe(std::string("RE9"), 1000.0), std::optional<std::string>("RE4"));
    EXPECT_EQ(check.begin_probe(std::string("RE9"), 1001.0), std::nullopt) << "within 1.5 s";
    EXPECT_TRUE(check.pending());
    // 1.6 s after the accepted probe at 1000.0. The refused call at 1001.0 did not restart the
    // wait, or only 0.6 s would have passed.
    EXPECT_EQ(check.begin_probe(std::nullopt, 1001.6), std::optional<std::string>("RE4"));

    check.arm(std::string("RE9"), std::nullopt);  // arming again resets the throttle
    // Just 0.1 s after the last accepted probe, so without the reset this would be refused.
    EXPECT_EQ(check.begin_probe(std::nullopt, 1001.7), std::optional<std::string>("RE9"));
    check.clear();
    EXPECT_FALSE(check.should_schedule(true, false));
    // Long past the throttle, so the refusal comes from clear(), and the selected RE9 does not
    // stand in for the dropped key.
    EXPECT_EQ(check.begin_probe(std::string("RE9"), 2000.0), std::nullopt);
}

}  // namespace
}  // namespace hub
