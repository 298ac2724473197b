// hub-probe: drives the core without a window.
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    std::cerr << "usage: hub-probe paths|detect\n";
    return cmd.empty() ? 2 : 2;
}
