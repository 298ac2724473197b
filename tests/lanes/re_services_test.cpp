// Resident Evil services the panel reads: controller files, the add-on zip, the
// gamepad driver, state choices and the framework update state.
#include <gtest/gtest.h>

#include <chrono>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "lanes/re/re_services.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

// The driver lookup keeps its answer outside the fixture, so an answer from one test would
// otherwise still stand in the next. It is dropped before the base class tears down its own
// set-up.
class ReServicesTest : public test::HubTest {
protected:
    void TearDown() override {
        forget_vigembus_answer();
        test::HubTest::TearDown();
    }
};

// Each row goes into both games' files, because the two readers accept different names for the
// same controllers. "metavr" and "steamvr" count only for RE9, "oculus" and "index" only for RE4,
// so a row also proves that the other game's name is refused. A number in place of the string, or
// text that is not JSON, reads as unknown instead of throwing.
TEST_F(ReServicesTest, ControllerProfiles) {
    const auto game = root() / "g";
    const std::string r = path_utf8(game);
    const auto re9 = game / "reframework" / "data" / "re9_vr" / "re9_vr_controller_pref.json";
    const auto re4 = game / "reframework" / "data" / "re4_vr" / "re4_vr_controller_pref.json";
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"{\"controller\": \"metavr\"}", "Quest / PSVR2", "Unknown / Not written yet"},
        {"{\"controller\": \"steamvr\"}", "Valve Index", "Unknown / Not written yet"},
        {"{\"controller\": \"oculus\"}", "Unknown / Not written yet", "Quest / PSVR2"},
        {"{\"controller\": \"index\"}", "Unknown / Not written yet", "Valve Index"},
        {"{\"controller\": 3}", "Unknown / Not written yet", "Unknown / Not written yet"},
        {"not json", "Unknown / Not written yet", "Unknown / Not written yet"},
    };
    // No file exists yet at this point, and the RE4 call has no game folder at all. Both must come
    // back as unknown.
    EXPECT_EQ(get_installed_re9_controller_profile(r), CONTROLLER_PROFILE_UNKNOWN);
    EXPECT_EQ(get_installed_re4_controller_profile(""), CONTROLLER_PROFILE_UNKNOWN);
    for (const auto& [contents, want9, want4] : cases) {
        // The same two paths are rewritten every round, so a reader that held on to the previous
        // contents would fail from the second row on.
        test::write_file(re9, contents);
        test::write_file(re4, contents);
        EXPECT_EQ(get_installed_re9_controller_profile(r), want9) << contents;
        EXPECT_EQ(get_installed_re4_controller_profile(r), want4) << contents;
    }
}

TEST_F(ReServicesTest, ReloadedAddonZipAndButtonText) {
    const auto good = root() / "dl" / "RE2VR_Reloaded.zip";
    const auto bad = root() / "dl" / "Other.zip";
    // The folder may sit below a wrapper such as "pkg/"; it need not be at the top of the archive.
    test::ZipBuilder().dir("reframework/").file("pkg/reframework/autorun/a.lua", "x").write(good);
    test::ZipBuilder().file("reframework", "x").file("readme.txt", "x").write(bad);
    EXPECT_TRUE(is_reloaded_addon_zip(path_utf8(good)));
    EXPECT_FALSE(is_reloaded_addon_zip(path_utf8(bad)));  // a file named reframework is no folder
    EXPECT_FALSE(is_reloaded_addon_zip(path_utf8(root() / "missing.zip")));

    HubState state;
    // The saved path names a zip that exists but fails the content check, so the empty answers
    // below come from its contents and not from a missing file.
    state.set("re2_vr_reloaded_zip_path", path_utf8(bad));
    bool changed = false;
    // The third argument decides whether a bad path is also cleared. With false the caller gets an
    // empty string, while the saved value and the changed flag stay as they were.
    EXPECT_EQ(get_saved_reloaded_addon_zip_path(state, "RE2", false, &changed), "");
    EXPECT_FALSE(changed);
    EXPECT_EQ(read_saved_reloaded_addon_zip_path(state, "RE2"), "");
    EXPECT_FALSE(state.is_null("re2_vr_reloaded_zip_path"));
    // With true the same bad path is set to null in the state, and changed reports it.
    EXPECT_EQ(get_saved_reloaded_addon_zip_path(state, "RE2", true, &changed), "");
    EXPECT_TRUE(changed);
    EXPECT_TRUE(state.is_null("re2_vr_reloaded_zip_path"));
    state.set("re2_vr_reloaded_zip_path", path_utf8(good));
    EXPECT_FALSE(get_saved_reloaded_addon_zip_path(state, "RE2", true).empty());
    EXPECT_EQ(read_saved_reloaded_addon_zip_path(state, "RE2"), normalize_path(path_utf8(good)));
    // RE4 has no Reloaded add-on, so it gets nothing even while a good zip is saved for RE2.
    EXPECT_EQ(get_saved_reloaded_addon_zip_path(state, "RE4", true), "");

    // The flags are weighed from left to right and the first true one picks the verb: Uninstall,
    // then Install, then Detect. With none set the button offers the download. Here all three are
    // true and Uninstall wins.
    EXPECT_EQ(get_reloaded_addon_button_text("RE3", true, true, true), "Uninstall RE3VR Reloaded");
    EXPECT_EQ(get_reloaded_addon_button_text("RE3", false, true, true), "Install RE3VR Reloaded");
    EXPECT_EQ(get_reloaded_addon_button_text("RE2", false, false, true), "Detect RE2VR Reloaded");
    EXPECT_EQ(get_reloaded_addon_button_text("RE2", false, false, false), "Download RE2VR Reloaded");
    EXPECT_EQ(get_reloaded_addon_page_state_key("RE3"), "re3_vr_reloaded_page_opened");
}

// The poll asks every second: an unchanged file is answered without opening it again.
TEST_F(ReServicesTest, AddonZipAnswerIsKeptUntilTheFileChanges) {
    const auto zip = root() / "dl" / "RE2VR_Reloaded.zip";
    test::ZipBuilder().file("reframework/autorun/a.lua", "x").write(zip);
    const std::string path = path_utf8(zip);
    EXPECT_EQ(known_reloaded_addon_zip_answer(path), std::nullopt);  // never looked at: unknown, nothing opened
    // Only the full check opens the zip and records an answer; the call above must not have done
    // so.
    ASSERT_TRUE(is_reloaded_addon_zip(path));
    EXPECT_EQ(known_reloaded_addon_zip_answer(path), std::optional<bool>(true));

    // Same size and time, other bytes: still the kept answer.
    const auto size = std::filesystem::file_size(zip);
    // The time is read before the rewrite, because writing stamps the file anew. Putting it back
    // makes size and time match the recorded ones.
    const auto written = std::filesystem::last_write_time(zip);
    // The file is now a run of x characters and no zip at all, so a true answer can only be the
    // kept one.
    test::write_file(zip, std::string(size, 'x'));
    std::filesystem::last_write_time(zip, written);
    EXPECT_TRUE(is_reloaded_addon_zip(path));

    // A new time is a new file.
    std::filesystem::last_write_time(zip, written + std::chrono::seconds(5));
    // The kept answer belongs to one size and time, so five seconds' difference makes it unknown
    // again. The full check below then really opens the file and finds no archive.
    EXPECT_EQ(known_reloaded_addon_zip_answer(path), std::nullopt);
    EXPECT_FALSE(is_reloaded_addon_zip(path));
    // The second entry makes the archive larger, so the false answer just recorded does not apply
    // to it.
    test::ZipBuilder().file("reframework/autorun/a.lua", "x").file("b.txt", "y").write(zip);
    EXPECT_TRUE(is_reloaded_addon_zip(path)) << "another size";
    // A true answer was kept for this path a moment ago, yet a deleted file must not be answered
    // from it.
    std::filesystem::remove(zip);
    EXPECT_FALSE(is_reloaded_addon_zip(path));
}

// The service key is in the registry from the start, so an empty answer here means that nobody has
// looked yet, not that the driver is absent. Only is_vigembus_installed() looks and fills the kept
// answer, and forgetting returns it to unknown.
TEST_F(ReServicesTest, KnownDriverAnswerNeverAsksTheSystem) {
    test::FakeRegistry reg(*this);
    reg.add_key("HKLM\\SYSTEM\\CurrentControlSet\\Services\\ViGEmBus");
    reg.commit();
    EXPECT_EQ(known_vigembus_answer(), std::nullopt);
    EXPECT_EQ(known_vigembus_answer(), std::nullopt) << "asking for the known answer is no query";
    EXPECT_TRUE(is_vigembus_installed());
    EXPECT_EQ(known_vigembus_answer(), std::optional<bool>(true));
    forget_vigembus_answer();
    EXPECT_EQ(known_vigembus_answer(), std::nullopt);
}

TEST_F(ReServicesTest, DriverFoundThroughServiceKeyOrUninstallEntry) {
    EXPECT_FALSE(is_vigembus_installed());  // not Windows: never found
    test::FakeRegistry reg(*this);
    // A registry with only an unrelated key must still give false. The answer from the call above
    // has to be forgotten first, or this check would just repeat it.
    reg.set("HKLM\\SOFTWARE\\Vendor", "x", "y");
    reg.commit();
    forget_vigembus_answer();
    EXPECT_FALSE(is_vigembus_installed());
    reg.set("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{abc}", "DisplayName",
            "Nefarius Virtual Gamepad Emulation Bus Driver");
    reg.commit();
    EXPECT_FALSE(is_vigembus_installed());  // the answer is kept for a moment
    forget_vigembus_answer();
    EXPECT_TRUE(is_vigembus_installed());
    // The uninstall entry goes before the service key is added, so the last true can come from the
    // service key alone.
    reg.remove_key("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{abc}");
    reg.add_key("HKLM\\SYSTEM\\CurrentControlSet\\Services\\ViGEmBus");
    reg.commit();
    forget_vigembus_answer();
    EXPECT_TRUE(is_vigembus_installed());
}

TEST_F(ReServicesTest, StateChoices) {
    HubState state;
    // RE2 has no default renderer and stays undecided, while RE4 below answers "Normal" with
    // nothing stored.
    EXPECT_EQ(get_renderer_choice(state, std::string("RE2")), std::nullopt);
    EXPECT_TRUE(state.find("renderer_choices")->is_object());  // made, not saved
    EXPECT_EQ(get_renderer_choice(state, std::string("RE4")), std::optional<std::string>("Normal"));
    state.object_at("renderer_choices")["RE2"] = "Upscaler";
    // A stored value outside the known choices reads as undecided and is not passed on to the
    // caller.
    state.object_at("renderer_choices")["RE3"] = "Fancy";
    EXPECT_EQ(get_renderer_choice(state, std::string("RE2")), std::optional<std::string>("Upscaler"));
    EXPECT_EQ(get_renderer_choice(state, std::string("RE3")), std::nullopt);
    EXPECT_EQ(get_renderer_choice(state, std::nullopt), std::nullopt);

    // The unary plus turns the lambda into a plain function pointer, which cannot capture. The
    // flag is therefore static, so that the probe can see it change.
    static bool present = false;
    auto probe = +[] { return present; };
    EXPECT_EQ(get_vigembus_choice(state, "re9_vigembus_choice", probe), std::nullopt);
    present = true;
    EXPECT_EQ(get_vigembus_choice(state, "re9_vigembus_choice", probe), std::optional<std::string>("installed"));
    // The probe is switched off again so that "needs_install" can only come from the state. Above
    // it was the other way round: nothing was stored and "installed" came from the probe.
    present = false;
    state.set("re9_vigembus_choice", "needs_install");
    EXPECT_EQ(get_vigembus_choice(state, "re9_vigembus_choice", probe), std::optional<std::string>("needs_install"));
    EXPECT_EQ(get_vigembus_status_text(std::string("needs_install"), false), "ViGEmBus Install Page Opened");
    // A detected driver outranks the stored choice in the text, even when that choice still says
    // it needs installing.
    EXPECT_EQ(get_vigembus_status_text(std::string("needs_install"), true), "ViGEmBus Detected");
    EXPECT_EQ(get_vigembus_status_text(std::nullopt, false), "ViGEmBus Not Detected / Not Confirmed");

    state.set("re9_morlith_choice", "later");
    EXPECT_EQ(get_re9_morlith_choice(state), std::nullopt);
    state.set("re9_morlith_choice", "skip");
    EXPECT_EQ(get_re9_morlith_choice(state), std::optional<std::string>("skip"));
}

TEST_F(ReServicesTest, Re4DlssChoiceDropsAStaleInstalled) {
    const auto game = root() / "re4";
    const std::string r = path_utf8(game);
    HubState state;
    bool changed = false;
    EXPECT_EQ(get_re4_dlss_choice(state, r, &changed), std::nullopt);
    // Both files together count as installed without any stored choice. That answer is worked out
    // from the folder, so changed stays false.
    test::write_file(game / "nvngx_dlss.dll", "x");
    test::write_file(game / "MLPerfPlugin.dll", "x");
    EXPECT_EQ(get_re4_dlss_choice(state, r, &changed), std::optional<std::string>("installed"));
    EXPECT_FALSE(changed);
    state.set("re4_dlss_choice", "installed");
    // Losing one of the two files is enough to make the stored "installed" stale. The read_ form
    // then answers nothing but leaves the state alone, while the get_ form also sets the key to
    // null and reports the change.
    std::filesystem::remove(game / "MLPerfPlugin.dll");
    EXPECT_EQ(read_re4_dlss_choice(state, r), std::nullopt);
    EXPECT_EQ(state.get_optional_string("re4_dlss_choice"), "installed") << "reading changes nothing";
    EXPECT_EQ(get_re4_dlss_choice(state, r, &changed), std::nullopt);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(state.is_null("re4_dlss_choice"));
    // "skipped" makes no claim about files, so it holds although the DLL pair is incomplete.
    state.set("re4_dlss_choice", "skipped");
    EXPECT_EQ(get_re4_dlss_choice(state, r, &changed), std::optional<std::string>("skipped"));
    EXPECT_EQ(read_re4_dlss_choice(state, r), std::optional<std::string>("skipped"));
}

}  // namespace
}  // namespace hub
