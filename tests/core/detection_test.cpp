#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/app_paths.h"
#include "core/detection.h"
#include "core/lane_backend.h"
#include "core/registry.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"
#include "support/temp_env.h"

namespace hub {
namespace {

using test::SteamWorld;

PlatformRoots roots(std::initializer_list<std::pair<const char*, const char*>> entries) {
    PlatformRoots out;
    for (const auto& [platform, root] : entries) out.set(platform, root);
    return out;
}

// A stand-in back end: detection answers what the function gives, the other
// answers are fixed (or thrown when `fail` is set).
class TestBackend : public LaneBackend {
public:
    // An empty `root` is allowed and means "no answer of its own", which differs from a function
    // that returns nullopt.
    explicit TestBackend(std::function<std::optional<std::string>()> root = {}, bool fail = false)
        : root_(std::move(root)), fail_(fail) {}
    std::optional<std::string> detect_root(const std::string& key) const override {
        // With no function set, this falls through to the base class scan. `fail_` is not
        // consulted here, so a back end can find its folder and still fail the other questions.
        return root_ ? root_() : LaneBackend::detect_root(key);
    }
    bool is_vr_ready(const std::string&, const std::string&, const HubState&) const override { return check(); }
    bool has_hub_files(const std::string&, const std::string&) const override { return check(); }
    void append_status_signature(const std::string&, const std::string& root, const HubState&,
                                 Json& signature) const override {
        // The root goes in before the check on purpose: a failing probe has then already changed
        // the array it was handed, which lets a test see whether the caller drops the half-written
        // part.
        signature.push_back(root);
        check();
        signature.push_back("lane");
    }

private:
    bool check() const {
        if (fail_) throw std::runtime_error("probe failed");
        return true;
    }
    std::function<std::optional<std::string>()> root_;
    bool fail_;
};

// The lambda holds its own copy of `root`, so the answer stays valid after this call. Passing
// nullopt gives a back end that says "not found", which is not the same as having no back end.
std::shared_ptr<const LaneBackend> answering(std::optional<std::string> root) {
    return std::make_shared<TestBackend>([root] { return root; });
}

class DispatcherTest : public test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        // Starts from an empty registry whatever ran earlier in the process; tests that expect
        // nullptr for an unregistered key rely on it.
        clear_lane_backends();
    }
    void TearDown() override {
        clear_lane_backends();
        forget_platform_roots();
        HubTest::TearDown();
    }
    void write_state(const Json& state) { test::write_file(hub_data_dir() / STATE_FILE, state.dump(2)); }
};

TEST_F(DispatcherTest, RegisteredBackEndsAnswerAndDisabledGamesNothing) {
    register_lane_backend("GTASA", answering("/g/gtasa"));
    register_lane_backend("RE2", answering("/g/re2"));
    register_lane_backend("ATOMIC", answering(std::nullopt));
    // This key and the next get back ends that would answer with a folder, so the nullopt expected
    // below can only come from the game being switched off.
    register_lane_backend("VOIDBREAKER", answering("/g/void"));
    register_lane_backend("BLOODLINES2", answering("/g/vmbl2"));

    struct Case {
        const char* key;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"GTASA", "/g/gtasa"},
        {"RE2", "/g/re2"},
        {"ATOMIC", std::nullopt},
        {"VOIDBREAKER", std::nullopt},  // switched off in this build
        {"BLOODLINES2", std::nullopt},  // switched off in this build
        {"SWJO", std::nullopt},         // no back end, and no Steam for the plain scan
    };
    for (const Case& c : cases) EXPECT_EQ(detect_game_path(c.key), c.want) << c.key;
}

TEST_F(DispatcherTest, RegistrationReplacesAndClears) {
    EXPECT_EQ(find_lane_backend("RE2"), nullptr);
    // These local handles keep both objects alive after the registry lets go of them, so the
    // pointer comparisons stay valid and `first` can be registered again under another key.
    const auto first = answering("/a");
    const auto second = answering("/b");
    register_lane_backend("RE2", first);
    EXPECT_EQ(find_lane_backend("RE2"), first.get());
    register_lane_backend("RE2", second);
    EXPECT_EQ(find_lane_backend("RE2"), second.get());
    EXPECT_EQ(detect_game_path("RE2"), "/b");
    // Registering a null pointer removes the entry, and lookup then gives the same nullptr as for
    // a key never registered.
    register_lane_backend("RE2", nullptr);
    EXPECT_EQ(find_lane_backend("RE2"), nullptr);
    register_lane_backend("RE3", first);
    clear_lane_backends();
    EXPECT_EQ(find_lane_backend("RE3"), nullptr);
}

TEST_F(DispatcherTest, BackEndThatThrowsCountsAsNotFound) {
    // The return type must be spelled out: the body only throws, so it would be deduced as void
    // and not fit the function type.
    register_lane_backend("ROBOCOP", std::make_shared<TestBackend>([]() -> std::optional<std::string> {
                              throw std::runtime_error("boom");
                          }));
    EXPECT_EQ(detect_game_path("ROBOCOP"), std::nullopt);
}

TEST_F(DispatcherTest, LaneAnswersWithoutABackEndOrWithAFailingOne) {
    HubState state;
    // Two entries are present from the start, so the checks show that answers are added behind
    // existing content and that a missing back end adds none.
    Json sig = Json::array({"RE2", "/g"});
    EXPECT_FALSE(lane_is_vr_ready("RE2", "/g", state));
    EXPECT_FALSE(lane_has_hub_files("RE2", "/g"));
    append_lane_status_signature("RE2", "/g", state, sig);
    EXPECT_EQ(sig, Json::array({"RE2", "/g"}));

    register_lane_backend("RE2", std::make_shared<TestBackend>());
    EXPECT_TRUE(lane_is_vr_ready("RE2", "/g", state));
    EXPECT_TRUE(lane_has_hub_files("RE2", "/g"));
    append_lane_status_signature("RE2", "/g", state, sig);
    // The second "/g" is the root pushed by the back end, followed by its "lane" mark.
    EXPECT_EQ(sig, Json::array({"RE2", "/g", "/g", "lane"}));

    // A probe failing halfway leaves the signature as it was.
    register_lane_backend("RE2", std::make_shared<TestBackend>(nullptr, true));
    Json failed = Json::array({"RE2", "/g"});
    EXPECT_FALSE(lane_is_vr_ready("RE2", "/g", state));
    EXPECT_FALSE(lane_has_hub_files("RE2", "/g"));
    append_lane_status_signature("RE2", "/g", state, failed);
    // The back end pushed "/g" and threw before "lane", so a leaked partial result would show
    // three entries here instead of two.
    EXPECT_EQ(failed, Json::array({"RE2", "/g"}));
}

TEST_F(DispatcherTest, DefaultBackEndAnswersNothingOfItsOwn) {
    const LaneBackend plain;
    HubState state;
    Json sig = Json::array();
    EXPECT_FALSE(plain.is_vr_ready("RE2", root().string(), state));
    EXPECT_FALSE(plain.has_hub_files("RE2", root().string()));
    plain.append_status_signature("RE2", root().string(), state, sig);
    EXPECT_TRUE(sig.empty());
    const RemovalOutcome removed = plain.remove_hub_files("RE2", root().string(), true);
    EXPECT_TRUE(removed.removed.empty() && removed.failed.empty());
    EXPECT_EQ(plain.detect_root("RE2"), std::nullopt);  // the plain scan, without Steam

    RemovalOutcome all, more;
    all.removed = {"a"};
    all.failed = {"x (busy)"};
    more.removed = {"b", "c"};
    // Only `removed` grows, with the new names after the old; `failed` keeps its one entry because
    // `more` brings none.
    all.append(more);
    EXPECT_EQ(all.removed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(all.failed, (std::vector<std::string>{"x (busy)"}));
}

TEST_F(DispatcherTest, SavedPlatformChoiceIsReadFromTheStateFile) {
    struct Case {
        const char* name;
        std::string contents;  // "" writes no state file
        std::string choice;
        bool user_override;
    };
    // Missing, wrongly typed or unparsable input must give an empty choice and a false override,
    // not an exception. In the trimming case the \n is a JSON escape inside a raw string, so the
    // parsed value ends in a real newline.
    const std::vector<Case> cases = {
        {"no state file", "", "", false},
        {"choice", R"({"hl_platform_choice": "Epic"})", "Epic", false},
        {"choice is trimmed", R"({"hl_platform_choice": "  Epic \n"})", "Epic", false},
        {"override set", R"({"hl_platform_choice": "Epic", "hl_platform_choice_user_override": true})", "Epic", true},
        {"override false", R"({"hl_platform_choice": "Epic", "hl_platform_choice_user_override": false})", "Epic",
         false},
        {"override not a boolean", R"({"hl_platform_choice_user_override": "yes"})", "", false},
        {"choice not a text", R"({"hl_platform_choice": 3})", "", false},
        {"another game's choice", R"({"di2_platform_choice": "Epic"})", "", false},
        {"unreadable file", "{ not json", "", false},
    };
    for (const Case& c : cases) {
        // Clears what the previous case wrote, so a case with empty contents really runs without a
        // file. Removing a file that does not exist is no error.
        std::filesystem::remove(hub_data_dir() / STATE_FILE);
        if (!c.contents.empty()) test::write_file(hub_data_dir() / STATE_FILE, c.contents);
        const SavedPlatformChoice got = read_saved_platform_choice("hl_platform_choice", "hl_platform_choice_user_override");
        EXPECT_EQ(got.choice, c.choice) << c.name;
        EXPECT_EQ(got.user_override, c.user_override) << c.name;
    }
    // The file holds a true override flag, so the false below shows that the flag's key is not
    // worked out from the choice key.
    write_state({{"swjo_platform_choice", "Epic"}, {"swjo_platform_choice_user_override", true}});
    EXPECT_FALSE(read_saved_platform_choice("swjo_platform_choice").user_override) << "no override key asked";
}

TEST_F(DispatcherTest, PlatformChoicePicksItsRootThenSteamThenEpic) {
    // Epic is entered first, so "/s" as the fallback below cannot come from simply taking the
    // first entry.
    const PlatformRoots both = roots({{"Epic", "/e"}, {"Steam", "/s"}});
    EXPECT_EQ(choose_platform_root(both, "Epic"), "/e");
    EXPECT_EQ(choose_platform_root(both, ""), "/s");
    EXPECT_EQ(choose_platform_root(both, "GOG"), "/s");
    EXPECT_EQ(choose_platform_root(roots({{"Epic", "/e"}}), "Steam"), "/e");
    EXPECT_EQ(choose_platform_root(PlatformRoots{}, "Steam"), std::nullopt);
}

TEST_F(DispatcherTest, PlatformRootsCacheKeepsTheLastDetection) {
    EXPECT_EQ(cached_platform_roots("HL"), std::nullopt);
    remember_platform_roots("HL", roots({{"Steam", "/s"}}));
    // The second call replaces the first for the same key, so later both roots are expected, not
    // Steam alone.
    remember_platform_roots("HL", roots({{"Steam", "/s"}, {"Epic", "/e"}}));
    remember_platform_roots("DI2", PlatformRoots{});
    EXPECT_EQ(cached_platform_roots("HL"), roots({{"Steam", "/s"}, {"Epic", "/e"}}));
    // An optional holding empty roots is not equal to nullopt, which is how "looked and found
    // nothing" stays apart from "never looked".
    EXPECT_EQ(cached_platform_roots("DI2"), PlatformRoots{}) << "found nothing is an answer too";
    forget_platform_roots();
    EXPECT_EQ(cached_platform_roots("HL"), std::nullopt);
}

TEST_F(DispatcherTest, UnknownKeyIsACallerError) {
    // Having a back end does not make a key known: the call must throw rather than return "/x".
    register_lane_backend("NOPE", answering("/x"));
    EXPECT_THROW(detect_game_path("NOPE"), std::invalid_argument);
    EXPECT_THROW(detect_game_path(""), std::invalid_argument);
}

// The plain scan over a real Steam folder.
TEST_F(DispatcherTest, GenericScanChecksTheRegistryExecutableOrTheGivenTest) {
    // Crysis is installed with its files further down, yet its back end's nullopt must stand and
    // the plain scan must not step in.
    register_lane_backend("CRYSIS", answering(std::nullopt));  // a lane keeping its own folder
    SteamWorld world(root() / "world");
    const auto lib2 = world.add_library("Lib2");
    world.write_library_list(std::vector<std::filesystem::path>{world.steam(), lib2});
    test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", world.steam().string()).commit();

    // The same game sits in two libraries, and the one listed first lacks the executable. The scan
    // has to pass over it and go on to Lib2 instead of stopping at the first manifest.
    world.install(world.steam(), "883710", "RE2", {"readme.txt"});  // manifest, no re2.exe
    const auto re2 = world.install(lib2, "883710", "RE2", {"re2.exe"});
    world.install(world.steam(), "17300", "Crysis", {"Bin32\\Crysis.exe", "Game\\Objects.pak"});
    const auto alien = world.install(world.steam(), "214490", "Alien Isolation", {"AI.exe"});
    world.install(world.steam(), "952060", "RE3", {"RE3\\re3.exe"});  // executable one folder too deep

    EXPECT_EQ(detect_game_path("RE2"), normalize_path(re2.string()));
    EXPECT_EQ(detect_game_path("ALIEN"), normalize_path(alien.string()));
    EXPECT_EQ(detect_game_path("RE3"), std::nullopt);
    EXPECT_EQ(detect_game_path("CRYSIS"), std::nullopt) << "its back end finds nothing";
    EXPECT_EQ(detect_game_path("PRIMEDGUN"), std::nullopt);

    // A test of the lane's own replaces the executable test.
    EXPECT_EQ(detect_steam_game_root("RE2", [](const std::string& dir) { return dir.find("Lib2") == std::string::npos; }),
              normalize_path((SteamWorld::common(world.steam()) / "RE2").string()));
    // RE3 gave nullopt above because its executable lies too deep; with a test that accepts any
    // folder, the same install is found.
    EXPECT_EQ(detect_steam_game_root("RE3", [](const std::string&) { return true; }),
              normalize_path((SteamWorld::common(world.steam()) / "RE3").string()));

    const DetectedPaths all = detect_all_games();
    // Must stop the test on a mismatch, because the loop below indexes the entries by the size of
    // the game list. The result holds one entry per game, in list order, found or not.
    ASSERT_EQ(all.size(), GAMES().size());
    for (std::size_t i = 0; i < GAMES().size(); ++i) EXPECT_EQ(all.entries()[i].first, GAMES()[i].key);
    EXPECT_EQ(all.get("RE2"), normalize_path(re2.string()));
    EXPECT_TRUE(all.to_json()["CRYSIS"].is_null());
}

}  // namespace
}  // namespace hub
