// The poster cards the artwork tool draws: one row per file under Assets/Cards.
// Plain data (no Qt) so that a test can hold it against the game registry.
#pragma once
#include <cstdint>

namespace hub::artwork {

// The abstract figure drawn behind a card's title.
enum class Motif { Rings, Slashes, Grid, Waves, Shards, Orbit, Bars, Sun, Hex, Visor };

struct CardSpec {
    const char* file;   // file name in Assets/Cards
    const char* title;  // the game's title as the card shows it
    uint32_t base;      // 0xRRGGBB: ground colour at the top
    uint32_t glow;      // 0xRRGGBB: light behind the figure
    uint32_t accent;    // 0xRRGGBB: the figure's lines
    Motif motif;
};

// Where a poster's own title stands, as fractions of the poster's width and height. It starts
// below the band of the card's top badges (to sy(38) of sy(285), 0.133) and ends above the
// caption the card draws over its lower part.
struct TitleBox {
    double left, top, width, height;
};
inline constexpr TitleBox POSTER_TITLE_BOX = {0.08, 0.17, 0.84, 0.27};

inline constexpr CardSpec CARDS[] = {
    {"RE2.jpg", "Resident Evil 2 Remake", 0x1a0607, 0x8c1016, 0xff3b30, Motif::Rings},
    {"RE3.jpg", "Resident Evil 3 Remake", 0x170a05, 0xa3370f, 0xffa040, Motif::Slashes},
    {"RE4.jpg", "Resident Evil 4 Remake", 0x0f0d08, 0x6b5a1c, 0xe8c860, Motif::Sun},
    {"RE7.jpg", "Resident Evil 7 Biohazard", 0x080b08, 0x2f4a22, 0xb8d890, Motif::Waves},
    {"RE8.jpg", "Resident Evil Village", 0x0c0810, 0x4a2a5a, 0xd8b0ff, Motif::Shards},
    {"RE9.jpg", "Resident Evil Requiem", 0x0a0a0d, 0x5a1020, 0xff6070, Motif::Hex},
    {"crysis.jpg", "Crysis", 0x050c10, 0x1a5a70, 0x7fe0ff, Motif::Hex},
    {"alien.jpg", "Alien: Isolation", 0x060a08, 0x1f4a3a, 0x8fffc8, Motif::Grid},
    {"RoN-a.jpg", "Ready or Not", 0x07090d, 0x2a3a58, 0x9cc0ff, Motif::Bars},
    {"RoN-b.jpg", "Ready or Not", 0x07090d, 0x1f5a36, 0x70ff9c, Motif::Visor},
    {"Aliens-FE.jpg", "Aliens: Fireteam Elite", 0x06090a, 0x3a5a20, 0xc8ff70, Motif::Orbit},
    {"primed-gun.jpg", "Primed Gun", 0x100808, 0x7a2a10, 0xffb070, Motif::Slashes},
    {"void.jpg", "VOID/BREAKER", 0x08060e, 0x4a1a7a, 0xff50ff, Motif::Shards},
    {"Returnal.jpg", "Returnal", 0x04080e, 0x103a6a, 0x60c0ff, Motif::Orbit},
    {"VMBL2.jpg", "Bloodlines 2", 0x0e0508, 0x6a0a2a, 0xff4080, Motif::Rings},
    {"Sub2.jpg", "Subnautica 2", 0x030a10, 0x0a5a78, 0x70f0ff, Motif::Waves},
    {"Robocop.jpg", "RoboCop: Rogue City", 0x0a0a0c, 0x3a4258, 0xd0dcff, Motif::Visor},
    {"swjo.jpg", "Star Wars Jedi: Fallen Order", 0x06060a, 0x1a2a6a, 0x80a8ff, Motif::Sun},
    {"system-shock.jpg", "System Shock", 0x050a06, 0x1a5a2a, 0x60ff80, Motif::Grid},
    {"HL.jpg", "Hogwarts Legacy", 0x0a0806, 0x5a4a1a, 0xffe090, Motif::Orbit},
    {"atomic.jpg", "Atomic Heart", 0x0e0606, 0x7a1a1a, 0xffd0c0, Motif::Rings},
    {"BL3.jpg", "Borderlands 3", 0x0e0a04, 0x8a5a0a, 0xffd040, Motif::Bars},
    {"Trepang2.jpg", "Trepang2", 0x0a0404, 0x6a0a0a, 0xff3020, Motif::Slashes},
    {"SH2.jpg", "Silent Hill 2 Remake", 0x0a0a0a, 0x4a4a4a, 0xe0e0e0, Motif::Waves},
    {"GTA.jpg", "GTA San Andreas DE", 0x0a0608, 0x7a3a5a, 0xffb0d0, Motif::Sun},
    {"DI2.jpg", "Dead Island 2", 0x0a0806, 0x6a3a0a, 0xff9030, Motif::Hex},
};

// The second catalog view: a card per release and its wide trailer preview (1120 x 630,
// twice the 560 x 315 preview). Files lie under Assets/Cards. The cards carry no title of
// their own: the view draws it over the image.
inline constexpr CardSpec QUILLFEN_CARDS[] = {
    {"QFEN/lanternfall-card.jpg", "", 0x060a12, 0x8a5a14, 0xffd27a, Motif::Sun},
    {"QFEN/clockwork-orchard-card.jpg", "", 0x0a0c06, 0x5a6a1a, 0xe0c070, Motif::Orbit},
    {"QFEN/ironbell-depths-card.jpg", "", 0x02080c, 0x0a3a5a, 0x80d8ff, Motif::Waves},
    {"QFEN/skywright-card.jpg", "", 0x080a12, 0x3a4a8a, 0xb0c8ff, Motif::Slashes},
};
inline constexpr CardSpec QUILLFEN_PREVIEWS[] = {
    {"QFEN/lanternfall-preview.jpg", "Lanternfall", 0x060a12, 0x8a5a14, 0xffd27a, Motif::Rings},
    {"QFEN/clockwork-orchard-preview.jpg", "The Clockwork Orchard", 0x0a0c06, 0x5a6a1a, 0xe0c070, Motif::Hex},
    {"QFEN/ironbell-depths-preview.jpg", "Ironbell Depths", 0x02080c, 0x0a3a5a, 0x80d8ff, Motif::Grid},
    {"QFEN/skywright-preview.jpg", "Skywright Regatta", 0x080a12, 0x3a4a8a, 0xb0c8ff, Motif::Bars},
};

}  // namespace hub::artwork
