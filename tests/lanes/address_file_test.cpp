/*
 * Reads the shipped address file once and looks up in it the entry names gathered from the
 * included headers, from literals and from the table of Unreal lanes. The check runs one way: a
 * name missing from the file fails, while an extra entry in the file goes unnoticed.
 */
#include <gtest/gtest.h>

#include "core/addresses.h"
#include "core/hub_update.h"
#include "core/registry.h"
#include "lanes/dedicated/alien_mods.h"
#include "lanes/dedicated/primed_gun_install.h"
#include "lanes/dedicated/ron_vro.h"
#include "lanes/re/alt_renderer.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/gamepad_driver.h"
#include "lanes/re/re_framework.h"
#include "lanes/re/vr_mod.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/unreal/sh2_enhancer.h"
#include "lanes/unreal/sh2_profile.h"
#include "lanes/unreal/trepang2_lane.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {
namespace {

// Every entry the program asks for is in the file it ships, and the file reads cleanly.
TEST(ShippedAddressFile, ReadsCleanlyAndHoldsEveryEntryTheProgramNames) {
    const AddressTable shipped = read_address_file(HUB_SHIPPED_ADDRESS_FILE);
    // Not fatal, so the lookups below run even after a reading problem.
    EXPECT_EQ(shipped.problem, "");
    // Kept by hand: a new address outside unreal_lanes() is checked only once its name is added
    // here.
    std::vector<std::string> names = {
        ADDR_GITHUB_API, ADDR_GITHUB_WEB, ADDR_CODEBERG_WEB, ADDR_UEVR_PROFILE_SITE, ADDR_HUB_DOWNLOAD_SERVER,
        HUB_UPDATE_MANIFEST_ADDRESS, HUB_UPDATE_PAGE_ADDRESS, SUPPORT_ADDRESS, "hub_maker_website", "tarnvik_page",
        "morlith_page", TARNVIK_API_ADDRESS, TARNVIK_RELEASE_PAGE_ADDRESS, MORLITH_RELEASES_API_ADDRESS,
        MORLITH_RELEASE_PAGE_ADDRESS, VIGEMBUS_ADDRESS, FLUFFY_ADDRESS, BRANNIC_RE4VR_ADDRESS, BRANNIC_RE9VR_ADDRESS,
        "re2_reloaded_addon_page", "re3_reloaded_addon_page", CHIHUAHUA_RELEASE_ADDRESS,
        OPTIONAL_MANUAL_UEVR_RELEASE_ADDRESS, "hl_uevr_nightly_release_page", MORLITH_UEVR_AFW_RELEASES_API_ADDRESS,
        MORLITH_UEVR_AFW_RELEASE_PAGE_ADDRESS, SH2_PROFILE_REPOSITORY, SH2_ENHANCED_PROFILE_RELEASE_ADDRESS,
        "sub2_native_fix_release_page", "di2_scripts_archive", "di2_dlss_mod_page", "swjo_performance_addon_page",
        TREPANG2_PROFILE_ADDRESS, TREPANG2_ALT_CONTROLS_ADDRESS, "crysis_vr_release_page",
        PRIMED_GUN_PACKAGE_ADDRESS, ALIEN_MOTHERVR_RELEASE_PAGE, ALIEN_GRAND_VR_DOWNLOAD_PAGE, "ron_vro_mod_page",
        RON_DLSS_SWAPPER_ADDRESS, "steam_store", "meta_store", "playstation_store", "trailer_site"};
    // Lanes are read from the table, so one added there is covered without touching the list
    // above.
    for (const UnrealLaneSpec& lane : unreal_lanes()) names.push_back(lane.source.address);
    // A failed EXPECT does not stop the loop, so one run reports each missing name.
    for (const std::string& name : names) EXPECT_TRUE(shipped.entries.count(name)) << name;
    // Placeholders stay unset; the fixed hosts are real.
    EXPECT_EQ(shipped.entries.at(ADDR_HUB_DOWNLOAD_SERVER).url, "");
    // at() throws on a missing name, so the entry has to be present with an empty url, which is
    // different from being absent.
    EXPECT_EQ(shipped.entries.at(TREPANG2_PROFILE_ADDRESS).url, "");
    EXPECT_EQ(shipped.entries.at(ADDR_GITHUB_API).url, "https://api.github.com");
}

}  // namespace
}  // namespace hub
