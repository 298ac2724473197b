// Upscaler packages: the file-list and name tests, the package-root search through
// folders and nested zips, the ranking and the search of Downloads and Desktop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/fs_util.h"
#include "lanes/re/upscaler_package.h"
#include "support/temp_env.h"
#include "support/test_addresses.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// A package's files at the top of a zip, below `prefix` when given.
test::ZipBuilder package(const std::string& prefix = "") {
    // The loader and the reframework folder together pass the file-list test. The OpenVR library
    // is the only runtime in it.
    test::ZipBuilder z;
    z.file(prefix + "dinput8.dll", "LOADER")
        .file(prefix + "openvr_api.dll", "OPENVR")
        .file(prefix + "reframework/plugins/upscaler.dll", "PLUGIN");
    return z;
}

// ZipBuilder writes to a file, so the bytes take a detour over the disk. The scratch file is
// deleted before returning, which lets nested and repeated calls use the same path and keeps it
// from turning up in a later search.
std::string zip_bytes(const test::ZipBuilder& z, const fs::path& scratch) {
    z.write(scratch);
    std::string bytes = test::read_file(scratch);
    fs::remove(scratch);
    return bytes;
}

// A negative age puts the file in the future. The age seen later is slightly greater than the one
// set, because time passes before the code under test reads it.
void set_age(const fs::path& file, std::chrono::seconds age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

// Two combinations pass: a reframework folder with the loader or a runtime, or the loader with an
// upscaler or DLSS name. The loader alone fails, and so does mlperfplugin.dll with a runtime,
// since that has neither the folder nor the loader. Case, backslashes and outer slashes do not
// matter, but the folder name must match whole: reframeworkx does not count.
TEST(UpscalerFileList, PassesOnlyWithFrameworkAndLoaderOrRuntimeOrLoaderAndUpscaler) {
    struct Case {
        std::vector<std::string> files;
        bool passes;
    } cases[] = {
        {{"reframework/plugins/x.dll", "openxr_loader.dll"}, true},
        {{"dinput8.dll", "nvngx_dlss.dll"}, true},
        {{"dinput8.dll", "Upscaler/readme.txt"}, true},
        {{"dinput8.dll"}, false},
        {{"reframework/x.dll", "bin/dinput8.dll"}, false},  // the loader must be at the top
        {{"REFRAMEWORK\\plugins\\x.dll", "\\DInput8.DLL\\"}, true},
        {{"reframework", "openvr_api.dll"}, true},
        {{"reframeworkx/a.dll", "openvr_api.dll"}, false},
        {{"mlperfplugin.dll", "openvr_api.dll"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The joined names label the failing row; the empty list shows as nothing.
        for (const auto& f : c.files) shown += f + " ";
        EXPECT_EQ(looks_like_upscaler_file_list(c.files), c.passes) << shown;
    }
}

TEST(UpscalerTexts, PerGame) {
    EXPECT_EQ(upscaler_expected_zip_name("RE2"), "re2.zip");
    EXPECT_EQ(upscaler_forbidden_tdb_code("RE7"), "TDB49");
    // RE8 has no forbidden code, and its texts below therefore leave out the "not ..." part.
    EXPECT_EQ(upscaler_forbidden_tdb_code("RE8"), "");
    EXPECT_EQ(upscaler_download_status_text("RE2"), "Download RE2, not RE2-TDB66.");
    EXPECT_EQ(upscaler_download_status_text("RE8"), "Download RE8.");
    EXPECT_EQ(upscaler_download_instruction_rich("RE3"), "download **RE3**, **not RE3-TDB67**.");
    EXPECT_EQ(upscaler_download_instruction_rich("RE8"), "download **RE8**.");
    EXPECT_EQ(upscaler_wrong_zip_message("RE2"),
              "That zip does not look like the RE2 Upscaler package. Use the Hub's Upscaler Download button to "
              "download the correct ZIP for this game.");
    EXPECT_EQ(upscaler_not_found_message("RE7"),
              "Could not find a valid RE7 Upscaler / DLSS renderer zip in Downloads or Desktop. Use the Hub's "
              "Upscaler Download button to download the correct ZIP for this game.");
    // The address table has to be in place before a download URL is asked for. Only the end of the
    // URL is compared, which keeps the test independent of the host in that table.
    use_address_table(test::test_address_table());
    EXPECT_TRUE(get_upscaler_download_url("RE3").ends_with("/downloads/Upscalers/RE3.zip"));
    EXPECT_EQ(get_upscaler_download_url("RE9"), "");
    // The code is found anywhere in the base name and in any case, so a browser's " (1)" does not
    // hide it.
    EXPECT_TRUE(is_forbidden_upscaler_tdb_name("C:\\dl\\re2-tdb66 (1).zip", "RE2"));
    EXPECT_FALSE(is_forbidden_upscaler_tdb_name("C:\\TDB66\\re2.zip", "RE2"));  // only the base name counts
    // With no forbidden code for RE8, even a name with another game's code is allowed.
    EXPECT_FALSE(is_forbidden_upscaler_tdb_name("RE8-TDB66.zip", "RE8"));
}

class UpscalerPackageTest : public test::HubTest {
protected:
    fs::path dl() const { return home() / "Downloads"; }
    fs::path desk() const { return home() / "Desktop"; }
    fs::path write_zip(const fs::path& p, const test::ZipBuilder& z) {
        fs::create_directories(p.parent_path());
        z.write(p);
        return p;
    }
    // A zip holding `inner` under `name`, wrapped `levels` times (levels 0: the package itself).
    test::ZipBuilder wrapped(int levels, const std::string& name = "re2.zip") {
        test::ZipBuilder z = package();
        for (int i = 0; i < levels; ++i) {
            test::ZipBuilder outer;
            // Each pass makes the previous zip the only entry of a new one, so wrapped(2) is a zip
            // holding a zip holding the package. The scratch path can be reused because zip_bytes
            // has deleted it by then.
            outer.file(name, zip_bytes(z, root() / "scratch.zip"));
            z = outer;
        }
        return z;
    }
    // Passes the test's own two folders explicitly, Downloads first, so the result depends on
    // nothing else on the machine.
    std::optional<std::string> search(const std::string& key = "RE2") {
        return find_recent_upscaler_zip_in(key, {path_utf8(dl()), path_utf8(desk())});
    }
};

// An exact name is enough by itself. Any other name needs an inner zip with the exact name, at any
// depth shown here and in any case, which is why "RE2 (1).zip" fails with a bare package and
// passes with inner/RE2.zip. The forbidden code blocks RE2 but not RE8, which has none.
TEST_F(UpscalerPackageTest, NameTest) {
    struct Case {
        std::string name;
        test::ZipBuilder zip;
        std::string key;
        bool matches;
    } cases[] = {
        {"RE2.zip", test::ZipBuilder().file("readme.txt", "x"), "RE2", true},  // the exact name: contents unread
        {"RE2 (1).zip", package(), "RE2", false},
        {"RE2 (1).zip", test::ZipBuilder().file("inner/RE2.zip", "x"), "RE2", true},
        {"RE2-TDB66.zip", package(), "RE2", false},
        {"pack.zip", test::ZipBuilder().file("RE2-TDB66.zip", "x"), "RE2", false},
        {"re8-tdb66.zip", test::ZipBuilder().file("re8.zip", "x"), "RE8", true},
    };
    for (auto& c : cases) {
        const fs::path p = write_zip(root() / "names" / c.name, c.zip);
        EXPECT_EQ(upscaler_zip_matches_expected_game(path_utf8(p), c.key), c.matches) << c.name;
        // Two rows share the name "RE2 (1).zip", so each file is removed before the next row
        // writes its own.
        fs::remove(p);
    }
    test::write_not_a_zip(root() / "names" / "RE2-upscaler.zip");
    // A file that cannot be opened as a zip gives false rather than an exception.
    EXPECT_FALSE(upscaler_zip_matches_expected_game(path_utf8(root() / "names" / "RE2-upscaler.zip"), "RE2"));
}

TEST_F(UpscalerPackageTest, TreeSearchDepthOrderAndNestedFolder) {
    const fs::path start = root() / "tree";
    fs::path deep = start;
    // Folders d0 to d7 put the package eight levels below the start, the deepest that is still
    // found. The loader and dlss.txt are the smallest pair that passes the file-list test.
    for (int i = 0; i < 8; ++i) deep /= "d" + std::to_string(i);
    test::write_file(deep / "dinput8.dll", "L");
    test::write_file(deep / "dlss.txt", "U");
    EXPECT_EQ(find_upscaler_source_root_in_tree(path_utf8(start)), path_utf8(deep));

    const fs::path deeper = root() / "tree9";
    fs::path nine = deeper;
    // One level more, d0 to d8, and the same pair must go unnoticed.
    for (int i = 0; i < 9; ++i) nine /= "d" + std::to_string(i);
    test::write_file(nine / "dinput8.dll", "L");
    test::write_file(nine / "dlss.txt", "U");
    EXPECT_EQ(find_upscaler_source_root_in_tree(path_utf8(deeper)), std::nullopt);

    // Shallowest first, then name order; a nested-zip folder is never searched.
    const fs::path level = root() / "level";
    for (const char* sub : {"b", "A", "_Nested_Upscaler_Zips"}) {
        test::write_file(level / sub / "dinput8.dll", "L");
        test::write_file(level / sub / "mlperf.dll", "U");
    }
    EXPECT_EQ(find_upscaler_source_root_in_tree(path_utf8(level)), path_utf8(level / "A"));
    // With A and b gone, the folder for nested zips holds the only match, so an empty result
    // proves that it is skipped and not merely ranked last.
    fs::remove_all(level / "A");
    fs::remove_all(level / "b");
    EXPECT_EQ(find_upscaler_source_root_in_tree(path_utf8(level)), std::nullopt);
    EXPECT_EQ(find_upscaler_source_root_in_tree(path_utf8(root() / "missing")), std::nullopt);
    EXPECT_EQ(find_upscaler_source_root_in_tree(""), std::nullopt);
}

TEST_F(UpscalerPackageTest, NestedZipsFourLevelsDeepButNotFive) {
    for (int levels : {1, 4, 5}) {
        // The extracted outer zip: one re2.zip that holds the package `levels` zips down.
        const fs::path extract = root() / ("extract" + std::to_string(levels));
        // The file on disk is itself one zip, hence levels - 1: for 4 the package is wrapped three
        // more times, for 5 four times. It lies in a subfolder, so nested zips must be looked for
        // below the top.
        test::write_file(extract / "wrapper" / "re2.zip", zip_bytes(wrapped(levels - 1), root() / "s.zip"));
        const auto found = resolve_upscaler_source_root(path_utf8(extract));
        EXPECT_EQ(found.has_value(), levels <= 4) << levels;
        if (found) {
            // The returned folder is used after the call, so the unpacked files must still be
            // there when the search returns.
            EXPECT_TRUE(fs::exists(to_path(*found) / "dinput8.dll"));
        }
    }
}

TEST_F(UpscalerPackageTest, NestedZipsStopAtTheUnpackBudget) {
    const fs::path extract = root() / "extract";
    test::write_file(extract / "re2.zip", zip_bytes(wrapped(2), root() / "s.zip"));
    std::set<std::string> visited;
    // The two wrapping zips hold one entry each and the package three, five in all against a limit
    // of two.
    UpscalerUnpackBudget small{2, 1ull << 20};  // the package alone has three entries
    EXPECT_EQ(resolve_upscaler_source_root(path_utf8(extract), 0, visited, small), std::nullopt);
    // A new visited set and budget keep the first attempt from influencing the second, so only the
    // larger limit explains the different result.
    std::set<std::string> again;
    UpscalerUnpackBudget room;
    EXPECT_NE(resolve_upscaler_source_root(path_utf8(extract), 0, again, room), std::nullopt);
}

TEST_F(UpscalerPackageTest, NestedGameZipsComeFirstAndUnreadableOnesAreSkipped) {
    const fs::path extract = root() / "extract";
    test::write_not_a_zip(extract / "a_broken.zip");
    test::write_file(extract / "zz" / "RE3.zip", zip_bytes(package(), root() / "s.zip"));
    // This zip would resolve too, through its folder "other", so finding a package is not enough:
    // the folder name checked below tells which zip was taken. By path alone, aaa.zip would come
    // before zz/RE3.zip.
    test::write_file(extract / "aaa.zip", zip_bytes(package("other/"), root() / "s.zip"));
    const auto found = resolve_upscaler_source_root(path_utf8(extract));
    ASSERT_TRUE(found);
    EXPECT_NE(found->find("nested_0_1"), std::string::npos) << *found;  // RE3.zip, ranked before aaa.zip
}

// A lower score is better. The figures for the exact name fit -5 plus the age in whole minutes: 2
// minutes give -3, 120 give 115, and a future time takes off at most 30, giving -35. The extra
// seconds keep the age clear of a minute's edge while the test runs.
TEST_F(UpscalerPackageTest, ScoreTermsAndAge) {
    const fs::path exact = write_zip(root() / "s" / "RE2.zip", package());
    set_age(exact, std::chrono::minutes(2) + std::chrono::seconds(5));
    EXPECT_EQ(get_upscaler_candidate_score(path_utf8(exact), "RE2"), -3);
    set_age(exact, std::chrono::hours(2) + std::chrono::seconds(5));
    EXPECT_EQ(get_upscaler_candidate_score(path_utf8(exact), "RE2"), 115);
    set_age(exact, -std::chrono::hours(2));  // ahead of the clock: at most 30 off
    EXPECT_EQ(get_upscaler_candidate_score(path_utf8(exact), "RE2"), -35);

    const fs::path holder = write_zip(root() / "s" / "Upscalers.zip", test::ZipBuilder().file("RE2.zip", "x"));
    // 65 seconds count as one minute, so a zip that merely holds RE2.zip starts from 15 and scores
    // 16, behind an exact name of the same age.
    set_age(holder, std::chrono::seconds(65));
    EXPECT_EQ(get_upscaler_candidate_score(path_utf8(holder), "RE2"), 16);
    const fs::path bad = write_zip(root() / "s" / "Mix.zip", test::ZipBuilder().file("RE2-TDB66.zip", "x"));
    // Five seconds add no minute, so 150 is the full starting score of a zip holding only the
    // forbidden name.
    set_age(bad, std::chrono::seconds(5));
    EXPECT_EQ(get_upscaler_candidate_score(path_utf8(bad), "RE2"), 150);
}

TEST_F(UpscalerPackageTest, SearchRefusesForbiddenAndWrongNames) {
    write_zip(dl() / "RE2-TDB66.zip", package());
    write_zip(dl() / "pack.zip", test::ZipBuilder().file("RE2-TDB66.zip", zip_bytes(package(), root() / "s.zip")));
    write_zip(dl() / "RE2 (1).zip", package());  // the stem, but neither the name nor an inner re2.zip
    // The name is right, but the loader and the DLSS file lie in different folders. No single
    // folder makes a package, so validation has to reject it.
    write_zip(desk() / "RE2.zip", test::ZipBuilder().file("RE2/dinput8.dll", "L").file("RE3/dlss.txt", "U"));
    EXPECT_EQ(search(), std::nullopt);
    // One wrapping folder: found as the install would resolve it.
    write_zip(desk() / "RE2.zip", package("RE2 Upscaler/"));
    EXPECT_EQ(search(), path_utf8(desk() / "RE2.zip"));
    fs::remove(desk() / "RE2.zip");
    // The same code that rules out a zip for RE2 is no obstacle for RE8; the inner re8.zip makes
    // the name acceptable and supplies the package.
    write_zip(desk() / "RE8-TDB66.zip", test::ZipBuilder().file("re8.zip", zip_bytes(package(), root() / "s.zip")));
    EXPECT_EQ(search("RE8"), path_utf8(desk() / "RE8-TDB66.zip"));
}

TEST_F(UpscalerPackageTest, SearchRanking) {
    // Equal scores: the newer one.
    const fs::path older = write_zip(dl() / "RE2.zip", package());
    const fs::path newer = write_zip(desk() / "RE2.zip", package());
    // Both ages are under a minute, so both exact names score the same and the file time decides.
    // The newer one is in the folder searched second, so folder order cannot produce this result.
    set_age(older, std::chrono::seconds(20));
    set_age(newer, std::chrono::seconds(10));
    EXPECT_EQ(search(), path_utf8(newer));

    // Two hours old loses to a fresh holder of re2.zip.
    fs::remove(newer);
    set_age(older, std::chrono::hours(2));
    const fs::path holder =
        write_zip(dl() / "Upscalers.zip", test::ZipBuilder().file("RE2.zip", zip_bytes(package(), root() / "s.zip")));
    // The exact name now scores about 115 for its 120 minutes, the holder 15 + 1 = 16, so age
    // outweighs the better name.
    set_age(holder, std::chrono::seconds(61));
    EXPECT_EQ(search(), path_utf8(holder));
}

TEST_F(UpscalerPackageTest, OnlyThirtyCandidatesAreValidated) {
    // Thirty invalid candidates that each rank before the valid one.
    for (int i = 0; i < 30; ++i) {
        // The inner entry's name gets each zip past the name test, but its content cannot be
        // unpacked, so it fails only when validated and uses up one of the thirty places.
        const fs::path p = write_zip(dl() / ("re2_bad" + std::to_string(i) + ".zip"),
                                     test::ZipBuilder().file("RE2.zip", "not a zip"));
        set_age(p, std::chrono::seconds(5));
    }
    const fs::path good = write_zip(desk() / "RE2.zip", package());
    // Three hours of age push the valid zip behind all thirty in spite of its exact name.
    set_age(good, std::chrono::hours(3));
    EXPECT_EQ(search(), std::nullopt);
    // With 29 bad zips left, the valid one is the thirtieth candidate and is reached.
    fs::remove(dl() / "re2_bad0.zip");
    EXPECT_EQ(search(), path_utf8(good));
}

}  // namespace
}  // namespace hub
