#pragma once
// A plain writer: copies wherever it is told.
void copy_over(const char* from, const char* to);
