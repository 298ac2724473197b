/*
 * Three ways to end an exception: note it, answer false, or catch one named type.
 */
#include "core/ignored_failure.h"

void traced() {
    try {
        work();
    } catch (...) {
        note_ignored_failure();
    }
}

bool answers() {
    try {
        return probe();
    } catch (...) {
        return false;
    }
}

void typed() {
    try {
        work();
    } catch (const std::exception&) {
    }
}

