/*
 * Tests where the hub keeps its data, how it finds its resources and how it tidies path text. Most
 * tests set up the environment or put files under temporary folders, call a lookup, then check its
 * answer or the disk, because app_data_dir also creates the data folder and copies legacy files
 * in. Legacy files therefore have to be laid out before the first lookup of a test. The last test
 * runs the separately built hub-probe through a shell and checks its output and exit codes.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/json.h"
#include "core/writers/mod_files.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace {

class PathsTest : public hub::test::HubTest {
protected:
    fs::path legacy_dir() const { return local_app_data() / "Dunmere Hub"; }

    // Writes a legacy file with a time stamp well in the past, so a copy made now
    // would show a different one unless the stamp was carried over.
    fs::file_time_type write_old(const fs::path& p, const std::string& contents) {
        write_file(p, contents);
        const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        fs::last_write_time(p, when);
        // Read back from disk instead of returning the computed time, since the file system may
        // store a coarser one and the tests compare stamps exactly.
        return fs::last_write_time(p);
    }
};

TEST_F(PathsTest, DataFolderIsCreatedUnderLocalAppData) {
    ASSERT_FALSE(fs::exists(hub_data_dir()));
    EXPECT_EQ(hub::app_data_dir(), hub_data_dir().string());
    EXPECT_TRUE(fs::is_directory(hub_data_dir()));
    EXPECT_EQ(hub::state_file_path(), (hub_data_dir() / "dunmere_hub_state.json").string());
    EXPECT_EQ(hub::state_path(), hub::state_file_path());
    EXPECT_EQ(hub::event_log_path(), (hub_data_dir() / "dunmere_hub_events.log").string());
    // The lookups create nothing but the folder.
    EXPECT_TRUE(fs::is_empty(hub_data_dir()));
}

TEST_F(PathsTest, WithoutLocalAppDataTheHomeFolderIsTheBase) {
    // Unset and empty must both fall back to the home folder. The data folder is made in the first
    // round and found in place in the second.
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        set_env("LOCALAPPDATA", value);
        EXPECT_EQ(hub::local_app_data_base(), home().string());
        EXPECT_EQ(hub::app_data_dir(), (home() / "ORVANDEL'S VR HUB").string());
        EXPECT_TRUE(fs::is_directory(home() / "ORVANDEL'S VR HUB"));
    }
}

TEST_F(PathsTest, UserFoldersComeFromTheEnvironment) {
    EXPECT_EQ(hub::app_data_roaming(), roaming_app_data().string());
    EXPECT_EQ(hub::user_profile_dir(), home().string());
    set_env("APPDATA", std::nullopt);
    EXPECT_EQ(hub::app_data_roaming(), "");
    set_env("USERPROFILE", std::nullopt);
    set_env("HOME", (root() / "posix-home").string());
    EXPECT_EQ(hub::user_profile_dir(), (root() / "posix-home").string());
}

TEST_F(PathsTest, NoBaseFolderAtAllRaises) {
    // All three have to go, because the lookups fall back from one to the next and throw only when
    // none is left.
    set_env("LOCALAPPDATA", std::nullopt);
    set_env("USERPROFILE", std::nullopt);
    set_env("HOME", std::nullopt);
    EXPECT_THROW(hub::app_data_dir(), hub::HubError);
}

TEST_F(PathsTest, DataFolderThatCannotBeMadeRaisesFromEveryLookup) {
    // A plain file takes the folder's path. The state and log lookups need the folder too, so they
    // throw as well, and the file must not be deleted to make room.
    write_file(hub_data_dir(), "a file where the folder belongs");
    EXPECT_THROW(hub::app_data_dir(), hub::HubError);
    EXPECT_THROW(hub::state_file_path(), hub::HubError);
    EXPECT_THROW(hub::event_log_path(), hub::HubError);
    EXPECT_EQ(read_file(hub_data_dir()), "a file where the folder belongs");
}

TEST_F(PathsTest, LegacyFilesAreCopiedInOnceWithContentsAndTimeStamps) {
    const std::string state = "{\n  \"guided_mode_enabled\": false\n}";
    // The carriage return here and the missing final newline above would show up a copy that
    // converts or reformats the text.
    const std::string log = "[2024-01-01 10:00:00] | old_event\r\n";
    const auto state_time = write_old(legacy_dir() / "dunmere_hub_state.json", state);
    const auto log_time = write_old(legacy_dir() / "dunmere_hub_events.log", log);

    hub::app_data_dir();
    EXPECT_EQ(read_file(hub_data_dir() / "dunmere_hub_state.json"), state);
    EXPECT_EQ(read_file(hub_data_dir() / "dunmere_hub_events.log"), log);
    EXPECT_EQ(fs::last_write_time(hub_data_dir() / "dunmere_hub_state.json"), state_time);
    EXPECT_EQ(fs::last_write_time(hub_data_dir() / "dunmere_hub_events.log"), log_time);
    // The legacy files stay, and nothing else lands in the new folder.
    EXPECT_EQ(read_file(legacy_dir() / "dunmere_hub_state.json"), state);
    EXPECT_EQ(read_file(legacy_dir() / "dunmere_hub_events.log"), log);
    EXPECT_EQ(std::distance(fs::directory_iterator(hub_data_dir()), fs::directory_iterator()), 2);

    // Once copied, the new files are the hub's own: a changed legacy file is not taken again.
    write_file(hub_data_dir() / "dunmere_hub_state.json", "{}");
    write_file(legacy_dir() / "dunmere_hub_state.json", "{\"changed\": true}");
    // Called only for its side effect: this lookup is the chance to copy again.
    hub::state_file_path();
    EXPECT_EQ(read_file(hub_data_dir() / "dunmere_hub_state.json"), "{}");
}

TEST_F(PathsTest, CopyInNeverReplacesAFileAndHandlesEachFileOnItsOwn) {
    // The data folder already exists here with one of the two files, so the copy has to be decided
    // per file: the state file stays and the missing log still comes in.
    write_file(hub_data_dir() / "dunmere_hub_state.json", "{\"new\": 1}");
    write_file(legacy_dir() / "dunmere_hub_state.json", "{\"old\": 1}");
    write_file(legacy_dir() / "dunmere_hub_events.log", "old line\n");
    hub::app_data_dir();
    EXPECT_EQ(read_file(hub_data_dir() / "dunmere_hub_state.json"), "{\"new\": 1}");
    EXPECT_EQ(read_file(hub_data_dir() / "dunmere_hub_events.log"), "old line\n");
}

TEST_F(PathsTest, CopyInTakesOnlyRegularFiles) {
    fs::create_directories(legacy_dir() / "dunmere_hub_state.json");
    write_file(legacy_dir() / "dunmere_hub_state.json" / "inner", "x");
    write_file(legacy_dir() / "other.json", "{}");
    hub::app_data_dir();
    EXPECT_FALSE(fs::exists(hub_data_dir() / "dunmere_hub_state.json"));
    EXPECT_FALSE(fs::exists(hub_data_dir() / "other.json"));
}

TEST_F(PathsTest, ResourcePathJoinsEitherSeparator) {
    // The resource folder is shared by the whole process. The destructor clears it even if the
    // test leaves early, or later tests would look in this temporary folder.
    struct Reset {
        ~Reset() { hub::set_resource_dir(""); }
    } reset;
    hub::set_resource_dir((root() / "res").string());
    EXPECT_EQ(hub::resource_dir(), (root() / "res").string());
    const std::string expected = (root() / "res" / "Assets" / "Cards" / "RE2.jpg").string();
    // A backslash is an ordinary file name character on Linux, so resource_path has to turn it
    // into a separator itself.
    EXPECT_EQ(hub::resource_path("Assets\\Cards\\RE2.jpg"), expected);
    EXPECT_EQ(hub::resource_path("Assets/Cards/RE2.jpg"), expected);
    EXPECT_EQ(hub::resource_path("QV-icon.ico"), (root() / "res" / "QV-icon.ico").string());

    // Unset: the folder of the running program.
    hub::set_resource_dir("");
    EXPECT_EQ(hub::resource_dir(), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(PathsTest, SafeMakedirs) {
    EXPECT_NO_THROW(hub::safe_makedirs(""));
    const fs::path deep = root() / "a" / "b" / "c";
    hub::safe_makedirs(deep.string());
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_NO_THROW(hub::safe_makedirs(deep.string()));

    write_file(root() / "file.txt", "x");
    EXPECT_THROW(hub::safe_makedirs((root() / "file.txt").string()), hub::HubError);
    EXPECT_THROW(hub::safe_makedirs((root() / "file.txt" / "below").string()), hub::HubError);
    EXPECT_EQ(read_file(root() / "file.txt"), "x");
}

TEST_F(PathsTest, NormalizePath) {
    const fs::path cwd = fs::current_path();
    // Relative inputs are joined to the working folder and then tidied: in a/./b/../c the single
    // dot goes and b is cancelled by the two dots, leaving a/c. Climbing past the root stops
    // there, so /x/y/../../.. gives /, and letter case is kept.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", cwd.string()},
        {".", cwd.string()},
        {"a/./b/../c", (cwd / "a" / "c").string()},
        {"/x//y/", "/x/y"},
        {"/x/y/../../..", "/"},
        {"/", "/"},
        {"/Mixed/Case/Link", "/Mixed/Case/Link"},
    };
    for (const auto& c : cases) EXPECT_EQ(hub::normalize_path(c.in), c.out) << "input: " << c.in;
}

// The probe is built beside the test programs.
class ProbeTest : public PathsTest {
protected:
    struct Run {
        int exit_code;
        std::string out, err;
    };
    Run run(const std::string& args) {
        const fs::path out = root() / "out.txt", err = root() / "err.txt";
        // The paths are quoted for the shell but args is not, so "paths extra" arrives as two
        // arguments and an empty string as none. The child inherits the environment the test runs
        // in.
        const std::string cmd = "'" + probe().string() + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        // WEXITSTATUS has meaning only after a normal exit, so a child ended by a signal is
        // reported as -1 and cannot pass for an expected 0 or 2.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    }
    static fs::path probe() { return fs::read_symlink("/proc/self/exe").parent_path() / "hub-probe"; }
};

TEST_F(ProbeTest, PathsDetectAndUsage) {
    if (!fs::exists(probe())) GTEST_SKIP() << "hub-probe not built";
    const fs::path d = hub_data_dir();
    const Run paths = run("paths");
    EXPECT_EQ(paths.exit_code, 0);
    EXPECT_EQ(paths.out, "data: " + d.string() + "\n" + "state: " + (d / "dunmere_hub_state.json").string() +
                             "\n" + "events: " + (d / "dunmere_hub_events.log").string() + "\n" +
                             "resources: " + probe().parent_path().string() + "\n");

    // Without Steam every game is reported as not found (the detection tests cover the rest).
    const Run detect = run("detect");
    EXPECT_EQ(detect.exit_code, 0);
    const hub::Json detected = hub::Json::parse(detect.out);
    ASSERT_TRUE(detected.is_object()) << detect.out;
    EXPECT_EQ(detected.size(), 25u);
    for (const auto& [key, value] : detected.items()) EXPECT_TRUE(value.is_null()) << key;
    // No command, an unknown one and one with a surplus argument must each give exit code 2; rfind
    // with position 0 checks that the error text starts with the usage line.
    for (const char* args : {"", "other", "paths extra"}) {
        const Run bad = run(args);
        EXPECT_EQ(bad.exit_code, 2) << args;
        EXPECT_EQ(bad.err.rfind("usage: hub-probe", 0), 0u) << bad.err;
    }
}

}  // namespace
