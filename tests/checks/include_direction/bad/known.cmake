set(KNOWN_RAW_WRITES
  "lanes/ron/ron_listed.cpp: copy_file_with_dirs x1"
  "lanes/ron/ron_listed.h: copy_file_with_dirs x1"
)
