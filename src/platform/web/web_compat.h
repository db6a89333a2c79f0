// Included first in every file of the browser build: what its C++ runtime (libc++ 13) lacks.
#pragma once
#if defined(__cplusplus) && defined(__EMSCRIPTEN__)
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace std {
// The shortest text that reads back as the same float, as the standard's to_chars gives.
inline to_chars_result to_chars(char* first, char* last, float value) {
  char text[32];
  int n = 0;
  for (int precision = 1; precision <= 9; ++precision) {
    n = std::snprintf(text, sizeof text, "%.*g", precision, double(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  if (n < 0 || n > last - first) return {last, errc::value_too_large};
  for (int i = 0; i < n; ++i) first[i] = text[i];
  return {first + n, errc{}};
}
}  // namespace std
#endif
