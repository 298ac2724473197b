/*
 * Checks when a stored confirmation of the recommended settings counts, and when the popup asking
 * for it is due. An entry counts only with a true flag and the current version. The due check then
 * combines such an answer with detection, setup state and per-run rules, and the gate turns the
 * outcome into a step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/panel/settings_ack.h"

namespace hub {
namespace {

TEST(SettingsAck, VersionsAndEntries) {
    EXPECT_EQ(SettingsAckRule{}.version, "recommended-settings-v2");
    EXPECT_EQ(SettingsAckRule{}.tick_text, "I understand, I've set them.");

    // The fraction .25 is exact in binary, so the number prints unchanged. The text comparison
    // also fixes the order of the fields.
    const Json entry = make_settings_ack_entry("recommended-settings-v1-re4", 1700000000.25);
    EXPECT_EQ(entry.dump(),
              R"({"acknowledged":true,"version":"recommended-settings-v1-re4","acknowledged_at":1700000000.25})");

    struct Case {
        Json entry;
        bool counts;
    };
    const std::string v2 = SETTINGS_ACK_VERSION;
    const std::vector<Case> cases = {
        {Json{{"acknowledged", true}, {"version", v2}}, true},
        {Json{{"acknowledged", true}, {"version", "recommended-settings-v1"}}, false},  // stale
        {Json{{"acknowledged", false}, {"version", v2}}, false},
        {Json{{"acknowledged", 1}, {"version", v2}}, false},
        {Json{{"version", v2}}, false},
        {Json(true), false},  // a bare boolean of an older build
        {Json(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(settings_ack_entry_counts(&c.entry, v2), c.counts) << c.entry.dump();
    EXPECT_FALSE(settings_ack_entry_counts(nullptr, v2));
}

TEST(SettingsAck, WhenThePopupIsDue) {
    struct Case {
        const char* key;
        const char* name;
        SettingsDueProbes probes;
        bool due;
    };
    auto yes = [] { return true; };
    auto no = [] { return false; };
    // Baseline in which nothing speaks against the popup except the two arguments. Each block
    // below changes only the probes its case is about.
    auto p = [&](bool detected, bool settings) {
        SettingsDueProbes d;
        d.detected = detected;
        d.has_settings = settings;
        d.vr_ready = no;
        d.acknowledged = no;
        d.setup_complete = no;
        return d;
    };
    std::vector<Case> cases = {
        {"RE2", "detected, nothing stored", p(true, true), true},
        {"RE2", "not detected", p(false, true), false},
        {"SH2", "no recommended settings", p(true, false), false},
        {"", "no key", p(true, true), false},
    };
    {
        Case c{"RE2", "acknowledged", p(true, true), false};
        c.probes.acknowledged = yes;
        cases.push_back(c);
    }
    {
        Case c{"HL", "the lane's setup stands", p(true, true), false};
        c.probes.setup_complete = yes;
        cases.push_back(c);
    }
    {
        // Per-run games go by the session flag and ignore the stored entry; for other games it is
        // the reverse, as the last case shows.
        Case c{"RON", "per run: stored entry ignored", p(true, true), true};
        c.probes.per_session = true;
        c.probes.acknowledged = yes;
        cases.push_back(c);
    }
    {
        Case c{"RON", "per run: confirmed in this run", p(true, true), false};
        c.probes.per_session = true;
        c.probes.session_flag = true;
        cases.push_back(c);
    }
    {
        Case c{"GTASA", "per run: VR ready", p(true, true), false};
        c.probes.per_session = true;
        c.probes.vr_ready = yes;
        cases.push_back(c);
    }
    {
        Case c{"RE2", "confirmed in this run counts only per run", p(true, true), true};
        c.probes.session_flag = true;
        cases.push_back(c);
    }
    for (const Case& c : cases) EXPECT_EQ(is_settings_warning_due(c.key, c.probes), c.due) << c.key << ": " << c.name;

    // When the first flag is false the step is allowed even with the second set. Otherwise the
    // second decides between refusing and showing the popup.
    EXPECT_EQ(settings_gate_first_step(false, true), SettingsGateStep::Allow);
    EXPECT_EQ(settings_gate_first_step(true, true), SettingsGateStep::Refuse);
    EXPECT_EQ(settings_gate_first_step(true, false), SettingsGateStep::ShowPopup);
}

}  // namespace
}  // namespace hub
