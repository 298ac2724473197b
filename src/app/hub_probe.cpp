// hub-probe: drives the core without a window.
//
// It takes no lock of the data folder: it only prints paths and detects games, both of which
// work beside a running window, and it never runs the start-up pass or an operation (without
// the lock the core would refuse both).
#include <iostream>
#include <string>

#include "core/app_paths.h"
#include "core/detection.h"
#include "core/errors.h"
#include "lanes/lane_backends.h"

namespace {
int usage() {
    std::cerr << "usage: hub-probe paths|detect\n";
    return 2;
}

int print_paths() {
    const std::string data = hub::app_data_dir();
    const std::string state = hub::state_file_path();
    const std::string events = hub::event_log_path();
    std::cout << "data: " << data << "\n"
              << "state: " << state << "\n"
              << "events: " << events << "\n"
              << "resources: " << hub::resource_dir() << "\n";
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return usage();
    const std::string cmd = argv[1];
    try {
        if (cmd == "paths") return print_paths();
        if (cmd == "detect") {
            hub::register_lane_backends();
            std::cout << hub::detect_all_games().to_json().dump(2, ' ', true) << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return usage();
}
