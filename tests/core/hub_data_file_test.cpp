/*
 * Tries each call that writes to the hub's data folder against targets outside that folder, then
 * against targets inside it. One table of bad targets is run through all six calls, so they are
 * held to the same rule about places. The user's files planted outside are read back after the
 * refusals, since a call could throw and still have done harm.
 */
#include "core/hub_data_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/digest.h"
#include "core/errors.h"
#include "core/json_file.h"
#include "core/kit_download.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace {

class HubDataFileTest : public hub::test::HubTest {};

// Every form refuses a place outside the data folder, the ones that only look close to it
// included, and writes nothing there; inside it each does its work.
TEST_F(HubDataFileTest, OnlyPlacesInsideTheDataFolderAreWritten) {
    const fs::path data = hub_data_dir();
    const fs::path game = root() / "Game";
    write_file(game / "Game.exe", "game exe");
    write_file(root() / "elsewhere" / "keep.txt", "keep");
    fs::create_directories(data);
    // The link's path lies inside the data folder while its target does not, so comparing path
    // text alone would accept linked/keep.txt.
    fs::create_directory_symlink(root() / "elsewhere", data / "linked");
    write_file(root() / "source.bin", "source");
    hub::test::LoopbackServer server;
    server.serve("/mod.zip", 200, "mod bytes");
    // The digest matches the 9 bytes served, so a download refused below cannot be blamed on its
    // content.
    const hub::DownloadCheck check{"mod.zip", hub::sha256_hex("mod bytes", 9)};

    struct Case {
        const char* label;
        fs::path target;
    };
    // The sibling adds "2" to the data folder's own name: a plain string prefix test would take it
    // for a place inside.
    const Case refused[] = {
        {"game", game / "Game.exe"},
        {"sibling with the same start", data.parent_path() / (data.filename().string() + "2") / "x.json"},
        {"climbs out", data / ".." / "Game" / "Game.exe"},
        {"the folder itself", data},
        {"through a link", data / "linked" / "keep.txt"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        const std::string t = c.target.string();
        EXPECT_THROW(hub::save_hub_data_json(t, Json::object()), hub::HubError);
        // The suffix gives a name not yet there, such as Game.exe-dir, so the refusal cannot come
        // from a file already standing at the target.
        EXPECT_THROW(hub::make_hub_data_dirs(t + "-dir"), hub::HubError);
        EXPECT_THROW(hub::make_new_hub_data_dir(t + "-new"), hub::HubError);
        EXPECT_THROW(hub::copy_into_hub_data((root() / "source.bin").string(), t), hub::HubError);
        EXPECT_THROW(hub::rename_in_hub_data((data / "nothing").string(), t), hub::HubError);
        EXPECT_THROW(hub::download_into_hub_data(server.url("/mod.zip"), t, check), hub::HubError);
    }
    EXPECT_EQ(server.request_count("/mod.zip"), 0u);  // refused before anything is fetched
    EXPECT_THROW(hub::save_hub_data_json("", Json::object()), hub::HubError);
    EXPECT_EQ(read_file(game / "Game.exe"), "game exe");
    EXPECT_EQ(read_file(root() / "elsewhere" / "keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(data.parent_path() / (data.filename().string() + "2")));
    EXPECT_FALSE(fs::exists(game / "Game.exe-dir"));

    // A rename out of the data folder is refused as well as one into it from outside.
    write_file(data / "cache" / "a.bin", "a");
    // Here the source exists, so a missing file cannot be the reason for the throw.
    EXPECT_THROW(hub::rename_in_hub_data((data / "cache" / "a.bin").string(), (game / "a.bin").string()),
                 hub::HubError);
    EXPECT_THROW(hub::rename_in_hub_data((game / "Game.exe").string(), (data / "cache" / "b.bin").string()),
                 hub::HubError);
    EXPECT_TRUE(fs::exists(data / "cache" / "a.bin"));
    EXPECT_EQ(read_file(game / "Game.exe"), "game exe");

    // Nothing in this test makes "records" first; the save has to create the missing parent
    // itself.
    hub::save_hub_data_json((data / "records" / "r.json").string(), Json{{"a", 1}});
    EXPECT_EQ(hub::load_json_file((data / "records" / "r.json").string(), Json()), (Json{{"a", 1}}));
    EXPECT_TRUE(hub::make_new_hub_data_dir((data / "cache" / "staging-1").string()));
    // A folder already there is answered with false, not an exception, so a caller can tell
    // whether it made the folder.
    EXPECT_FALSE(hub::make_new_hub_data_dir((data / "cache" / "staging-1").string()));
    // Only the target is bound to the data folder; a copy may read its source from outside.
    hub::copy_into_hub_data((root() / "source.bin").string(), (data / "cache" / "staging-1" / "s.bin").string());
    hub::rename_in_hub_data((data / "cache" / "staging-1" / "s.bin").string(), (data / "cache" / "s.bin").string());
    EXPECT_EQ(read_file(data / "cache" / "s.bin"), "source");
    hub::download_into_hub_data(server.url("/mod.zip"), (data / "cache" / "mod.zip").string(), check);
    EXPECT_EQ(read_file(data / "cache" / "mod.zip"), "mod bytes");
    server.stop();
}

}  // namespace
