#include "core/ignored_failure.h"

void the_log_itself() {
    try {
        write_log();
    } catch (...) {
        // Writing the line is what failed.
        cannot_report_failure("the event log is what failed");
    }
}

void qualified() {
    try {
        write_log();
    } catch (...) { hub::cannot_report_failure("no log yet"); }
}

void code_after_a_comment() {
    try {
        work();
    } catch (...) {
        // Put the old value back.
        restore(); /* and go on */
    }
}
