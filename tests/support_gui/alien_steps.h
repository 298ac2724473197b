// Alien: Isolation's two mods installed through the window's steps as the user goes: MotherVR,
// then GRAND (with its Windows 11 fix), each downloaded into the user's Downloads first.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "support/zip_builder.h"

namespace hub::test {

inline const std::string ALIEN_WIN11_FIX_REG =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers]\r\n"
    "\"C:\\\\Games\\\\Alien Isolation\\\\AI.exe\"=\"~ DISABLEDXMAXIMIZEDWINDOWEDMODE\"\r\n";

// `t`: a whole-folder fixture with `press(button)` for the game and `user_downloads()`.
template <class Fixture>
void install_alien_mods_by_their_steps(Fixture& t) {
    ASSERT_NO_FATAL_FAILURE(t.press("alien_mothervr_open"));
    ZipBuilder().file("MotherVR/dxgi.dll", "MOTHERVR").write(t.user_downloads() / "MotherVR.0.8.1.zip");
    ASSERT_NO_FATAL_FAILURE(t.press("alien_mothervr_detect"));
    ASSERT_NO_FATAL_FAILURE(t.press("alien_mothervr_install"));
    ASSERT_NO_FATAL_FAILURE(t.press("alien_grand_open"));
    ZipBuilder()
        .file("GRAND/grand.ini", "INI")
        .file("GRAND/XINPUT1_3.dll", "XINPUT")
        .file("GRAND/AIWin11Fix.reg", ALIEN_WIN11_FIX_REG)
        .write(t.user_downloads() / "GRAND-MotherVR.zip");
    ASSERT_NO_FATAL_FAILURE(t.press("alien_grand_detect"));
    ASSERT_NO_FATAL_FAILURE(t.press("alien_grand_install"));
}

}  // namespace hub::test
