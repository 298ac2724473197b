set(KNOWN_RAW_WRITES
  # Fixture: a place the list names with its count.
  "lanes/ron/ron_listed.cpp: copy_file_with_dirs x1"
)
