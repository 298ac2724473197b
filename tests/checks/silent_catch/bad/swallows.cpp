void one_line() {
    try { work(); } catch (...) {}
}

void two_lines() {
    try {
        work();
    } catch (...) {
    }
}

void tight_spacing() {
    try { work(); } catch(...){ }
}
