// Forms that once passed the name check, one a line (the test names each line).
namespace files = std::filesystem;
namespace more = files;
#define MOVE_FILE ::std::rename
void plant(const std::string& game_exe, const std::string& url) {
    std::remove(game_exe.c_str());
    ::std::rename("a", game_exe.c_str());
    files::remove(game_exe);
    more::copy_file("a", game_exe);
    QFile out(QString::fromStdString(game_exe)); out.open(QIODevice::WriteOnly);
    QDir(QString::fromStdString(game_exe)).remove("ReadyOrNot.exe");
    QDir dir; dir.rename("a", "b");
    const auto wipe = &std::filesystem::remove_all;
    std::invoke(hub::fs::remove, game_exe);
    extract_zip("mod.zip", game_exe);
    download_verified(url, game_exe, {});
    cleanup_download_file(game_exe, nullptr, {});
    extract_zip_archive(ZipArchive("mod.zip"), game_exe);
    CreatedPaths made;
    std::fopen(game_exe.c_str(), "wb");
    platform::take_file_lock(game_exe);
    const auto mode = QIODevice::ReadWrite; QFile again(QString::fromStdString(game_exe)); again.open(mode);
    const char* how = "wb"; platform::open_c_file(game_exe, how);
    std::remove(path_utf8(to_path(game_exe) / "AI.exe").c_str());
    std::remove(std::string(path_utf8(to_path(game_exe) / "AI.exe")).c_str());
    std::remove("C:/Games/Alien, Isolation/AI.exe");
    remove(game_exe.c_str());
    std::remove(
        game_exe.c_str());
    names.erase(std::remove(names.begin(), names.end(), ""), names.end()); std::remove(game_exe.c_str());
    std::invoke(&QDir::remove, QDir(QString::fromStdString(game_exe)), "AI.exe");
    const auto move = &QDir::rename;
    const auto make = &QDir::mkpath;
    std::invoke(&QFileDevice::setPermissions, again, QFileDevice::ReadOwner);
    unblock_tree(game_exe);
    create_windows_shortcut(game_exe);
    create_hub_start_menu_shortcut();
    platform::set_file_read_only(game_exe, true);
    extract_rar_with_available_tool("mod.rar", game_exe);
    lane.extras->extract_profile_archive("profile.rar", game_exe, "");
    download_primed_gun_zip(url, game_exe, "");
    resolve_upscaler_source_root(game_exe);
    platform::create_file_new(game_exe + ".new");
    const char* page = "https://example.org/"; std::remove(game_exe.c_str());
    const char* dir = "C:\\Games\\"; std::remove(game_exe.c_str());
    const char* quote = "say \"//\""; std::remove(game_exe.c_str());
}
