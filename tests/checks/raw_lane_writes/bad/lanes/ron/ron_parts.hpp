#pragma once
inline void keep(const char* p) { ::remove(p); }
