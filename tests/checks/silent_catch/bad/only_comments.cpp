void says_why_in_a_comment() {
    try {
        work();
    } catch (...) {
        // The next tick tries again.
    }
}

void only_a_semicolon() {
    try { work(); } catch (...) { ; }
}

void a_block_comment() {
    try {
        work();
    } catch (...) { /* best effort */
        /* a second one,
           over two lines */ ;
    }
}

void a_brace_in_the_comment() {
    try {
        work();
    } catch (...) {
        // leaves { the old state }
    }
}

void an_empty_reason() {
    try {
        work();
    } catch (...) {
        hub::cannot_report_failure("");
    }
}
