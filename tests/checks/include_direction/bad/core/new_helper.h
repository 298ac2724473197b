#pragma once
// A new core helper that overwrites any path.
void overwrite(const char* path);
