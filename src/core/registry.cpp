// The registry of supported games, its lookups and the Ready or Not reveal gate.
#include "core/registry.h"
#include "core/registry_testing.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <unordered_map>

#include "core/clock.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/in_game_settings.h"
#include "platform/platform.h"

namespace hub {
namespace {

// keys lists the games' keys in the order of games, and index gives each key's position in games.
// The three are filled together and must stay in step.
struct Registry {
    std::vector<GameProfile> games;
    std::vector<std::string> keys;
    std::unordered_map<std::string, std::size_t> index;
};

Registry& registry_table() {
    // Built once, on first use, and never written afterwards (but by a test at its start):
    // readers on any thread need no lock.
    static Registry reg = [] {
        Registry r;
        r.games = RESIDENT_EVIL_GAME_PROFILES();
        for (const GameProfile& p : FUTURE_GAME_PROFILE_REGISTRY()) r.games.push_back(p);
        // Runs after both lists are joined, so profiles from either source get their settings.
        for (GameProfile& p : r.games) p.recommended_settings = get_in_game_settings(p.key);
        for (std::size_t i = 0; i < r.games.size(); ++i) {
            r.keys.push_back(r.games[i].key);
            // emplace keeps the first entry for a repeated key, so a lookup finds the earlier
            // profile while games and keys list both.
            r.index.emplace(r.games[i].key, i);
        }
        r.games.reserve(r.games.size() + 8);  // a test's own games do not move the others
        return r;
    }();
    return reg;
}

const Registry& registry() { return registry_table(); }

// The pointer goes into the games vector and holds as long as that vector does not reallocate,
// which the spare capacity ensures.
const GameProfile* find_profile(std::string_view key) {
    const Registry& r = registry();
    const auto it = r.index.find(std::string(key));
    return it == r.index.end() ? nullptr : &r.games[it->second];
}

// False for an unknown key, so no lane test needs its own check for a missing profile.
bool lane_is(std::string_view key, const char* lane) {
    const GameProfile* p = find_profile(key);
    return p && p->lane_type == lane;
}

// ---- ISO-8601 reading ----------------------------------------------------

class Reader {
public:
    // Keeps a view, not a copy: the text must outlive the reader.
    explicit Reader(std::string_view s) : s_(s) {}
    bool done() const { return i_ >= s_.size(); }
    // The end reads as '\0', so take() of a real character fails there without going past the
    // text.
    char peek() const { return done() ? '\0' : s_[i_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    bool digit_ahead() const { return !done() && s_[i_] >= '0' && s_[i_] <= '9'; }
    // Exactly n digits.
    bool number(std::size_t n, int& out) {
        // Moves on only when all n digits are there; on failure the position and out stay as they
        // were.
        if (i_ + n > s_.size()) return false;
        int v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const char c = s_[i_ + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i_ += n;
        out = v;
        return true;
    }
    // One or more digits after the decimal mark; like the usual readers, only
    // microseconds are kept.
    bool fraction(double& out) {
        if (!digit_ahead()) return false;
        double scale = 0.1;
        double v = 0.0;
        std::size_t kept = 0;
        while (digit_ahead()) {
            if (kept < 6) {
                // Each digit counts a tenth of the one before: "25" gives 2 * 0.1 + 5 * 0.01 =
                // 0.25.
                v += (s_[i_] - '0') * scale;
                scale /= 10.0;
                ++kept;
            }
            // Digits past the sixth are still consumed, or an offset after them could not be read.
            ++i_;
        }
        out = v;
        return true;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// Does not check the date; the caller asks ok() where the numbers come from outside.
std::chrono::year_month_day civil_day(int y, int m, int d) {
    return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                       std::chrono::day{static_cast<unsigned>(d)}};
}

// The zero defaults make a date without a time mean midnight.
struct Parsed {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    double fraction = 0.0;
    bool has_offset = false;
    int offset_seconds = 0;
};

bool read_date(Reader& r, Parsed& p) {
    if (!r.number(4, p.year)) return false;
    // The first hyphen settles the form: "2025-03-14" and "20250314" pass, "2025-0314" does not.
    const bool extended = r.take('-');
    if (!r.number(2, p.month)) return false;
    if (extended && !r.take('-')) return false;
    return r.number(2, p.day);
}

// HH[:MM[:SS[.f]]] or HH[MM[SS[.f]]]
bool read_time(Reader& r, int& h, int& m, int& s, double* frac) {
    if (!r.number(2, h)) return false;
    // Any other character ends the time here and is left for the caller, as the sign in "14+02:00"
    // is.
    if (r.done() || !(r.peek() == ':' || r.digit_ahead())) return true;
    const bool extended = r.take(':');
    if (!r.number(2, m)) return false;
    if (r.done()) return true;
    if (extended ? !r.take(':') : !r.digit_ahead()) return true;
    if (!r.number(2, s)) return false;
    // Without frac, as for an offset, a decimal mark stays unread and parse_iso() refuses the text
    // for what is left over.
    if (frac && (r.take('.') || r.take(','))) return r.fraction(*frac);
    return true;
}

bool read_offset(Reader& r, Parsed& p) {
    const char sign = r.peek();
    if (sign != '+' && sign != '-') return false;
    r.take(sign);
    int h = 0, m = 0, s = 0;
    if (!read_time(r, h, m, s, nullptr)) return false;
    if (h > 23 || m > 59 || s > 59) return false;
    p.has_offset = true;
    // Seconds east of UTC: "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
    p.offset_seconds = (sign == '-' ? -1 : 1) * (h * 3600 + m * 60 + s);
    return true;
}

// Reads the fields by shape first and checks their ranges last. p may be partly filled when the
// answer is false.
bool parse_iso(std::string_view text, Parsed& p) {
    Reader r(text);
    if (!read_date(r, p)) return false;
    if (!r.done()) {
        const char sep = r.peek();
        if (sep != 'T' && sep != 't' && sep != ' ') return false;
        r.take(sep);
        if (!read_time(r, p.hour, p.minute, p.second, &p.fraction)) return false;
        if (!r.done() && !read_offset(r, p)) return false;
    }
    if (!r.done()) return false;
    // ok() knows month lengths and leap years, so 30 February is refused here.
    if (p.year < 1 || !civil_day(p.year, p.month, p.day).ok()) return false;
    return p.hour <= 23 && p.minute <= 59 && p.second <= 59;
}

// Seconds since the epoch of a calendar day and time of day read as UTC.
std::int64_t utc_seconds(int y, int mo, int d, int h, int mi, int s) {
    const std::chrono::sys_days day{civil_day(y, mo, d)};
    return std::int64_t(day.time_since_epoch().count()) * 86400 + h * 3600 + mi * 60 + s;
}

// The local clock's distance from UTC at an instant, in seconds east; 0 when unknown.
std::int64_t local_offset_at(std::int64_t t) {
    std::tm tm{};
    if (!platform::local_time(static_cast<std::time_t>(t), tm)) return 0;
    // Reads the local wall clock as if it were UTC; the surplus over t is the offset. Two hours
    // east, t = 0 shows 02:00, giving 7200.
    return utc_seconds(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec) - t;
}

double local_epoch(const Parsed& p) {
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // A negative value has mktime work out for itself whether daylight saving applies.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime moves a time it cannot name to one it can; only an unmoved answer is that wall-clock time.
    if (tm.tm_year == p.year - 1900 && tm.tm_mon == p.month - 1 && tm.tm_mday == p.day && tm.tm_hour == p.hour &&
        tm.tm_min == p.minute && tm.tm_sec == p.second)
        return static_cast<double>(t);
    // A wall-clock time skipped by a daylight-saving change: take the offset in force then.
    const std::int64_t wall = utc_seconds(p.year, p.month, p.day, p.hour, p.minute, p.second);
    return static_cast<double>(wall - local_offset_at(wall));
}

}  // namespace

const std::vector<GameProfile>& GAMES() { return registry().games; }
const std::vector<std::string>& game_keys() { return registry().keys; }

void add_game_profile_for_testing(GameProfile profile) {
    Registry& r = registry_table();
    // Refuses a repeated key, and refuses to grow past the reserved room, since a reallocation
    // would invalidate references callers already hold.
    if (r.index.count(profile.key) || r.games.size() == r.games.capacity())
        throw HubError("A test game cannot be added: " + profile.key);
    r.keys.push_back(profile.key);
    // The size before the push is the new profile's position, so this must come before games
    // grows.
    r.index.emplace(profile.key, r.games.size());
    r.games.push_back(std::move(profile));
}

const GameProfile& get_game_profile(std::string_view key) {
    // Static, so the reference returned for an unknown key stays valid.
    static const GameProfile empty_profile;
    const GameProfile* p = find_profile(key);
    return p ? *p : empty_profile;
}

std::optional<std::string> get_game_lane_type(std::string_view key) {
    const GameProfile* p = find_profile(key);
    if (!p) return std::nullopt;
    return p->lane_type;
}

bool is_game_profile_enabled(std::string_view key) {
    const GameProfile* p = find_profile(key);
    // An unknown key counts as enabled; only a listed profile can switch a game off.
    return p ? p->enabled : true;
}

bool is_tarnvik_upscaler_lane(std::string_view key) { return lane_is(key, LANE_TARNVIK_UPSCALER); }
bool is_fluffy_mod_manager_brannic_lane(std::string_view key) { return lane_is(key, LANE_FLUFFY_MOD_MANAGER_BRANNIC); }
bool is_brannic_morlith_lane(std::string_view key) { return lane_is(key, LANE_BRANNIC_MORLITH); }
bool is_standard_tarnvik_upscaler_lane(std::string_view key) { return is_tarnvik_upscaler_lane(key); }
bool is_re4_fluffy_lane(std::string_view key) { return is_fluffy_mod_manager_brannic_lane(key); }
bool is_re9_brannic_morlith_lane(std::string_view key) { return is_brannic_morlith_lane(key); }

double parse_utc_timestamp(const std::string& value) {
    std::string text(trim_whitespace(value));
    if (text.empty()) return 0.0;
    // The reader knows numeric offsets only. A lower-case "z" is not rewritten and makes the text
    // unreadable.
    if (text.back() == 'Z') text.replace(text.size() - 1, 1, "+00:00");
    Parsed p;
    if (!parse_iso(text, p)) return 0.0;
    // Text without an offset is taken as this machine's local time, so its result depends on the
    // time zone set there.
    if (!p.has_offset) return local_epoch(p) + p.fraction;
    // Subtracting turns local into UTC: "2025-01-01T02:00:00+02:00" is 1735696800 - 7200 =
    // 1735689600, midnight UTC.
    const std::int64_t secs = utc_seconds(p.year, p.month, p.day, p.hour, p.minute, p.second) - p.offset_seconds;
    return static_cast<double>(secs) + p.fraction;
}

double parse_utc_timestamp(const Json& value) {
    if (value.is_null()) return 0.0;
    if (value.is_string()) return parse_utc_timestamp(value.get<std::string>());
    // Other kinds go through their JSON text: the number 20250314 reads as a compact date, while
    // true is no date and gives 0.0.
    return parse_utc_timestamp(value.dump());
}

bool is_ready_or_not_publicly_revealed(std::optional<double> now, const RevealConstants& c) {
    if (!c.mystery_card_enabled) return true;
    if (c.force_revealed) return true;
    const double reveal_at = parse_utc_timestamp(c.reveal_utc);
    // parse_utc_timestamp() answers 0.0 for empty or unreadable text, so a reveal time that cannot
    // be read leaves the game revealed.
    if (reveal_at <= 0.0) return true;
    const double t = now ? *now : now_epoch();
    // The reveal instant itself already counts as revealed.
    return t >= reveal_at;
}

bool is_ready_or_not_mystery_locked(std::optional<double> now, const RevealConstants& c) {
    // With the lane off nothing is locked, whatever the time.
    return c.lane_enabled && c.mystery_card_enabled && !is_ready_or_not_publicly_revealed(now, c);
}

}  // namespace hub
