/* Catches whatever work() throws and lets it end here unrecorded. */
inline void in_header() {
    try {
        work();
    } catch ( ... )
    {

    }
}
