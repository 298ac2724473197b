// The shape of the registry's profile table, as far as the check reads it.
const auto table = {
    standard_re("RE2", "Resident Evil 2 Remake", "883710"),
    resident_evil("RE9", "Resident Evil Requiem", LANE_RE9_BRANNIC_MORLITH),
    classic("CRYSIS", "Crysis", "Crysis", GAME_PLATFORM_STANDALONE),
    uevr("SH2", "Silent Hill 2 Remake", "Silent Hill 2", GAME_PLATFORM_STEAM),
};
