#pragma once
// What the libFuzzer targets share: a broken promise stops the run, and
// libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

namespace tarnwell::fuzz {

inline void require(bool holds, const char* promise) {
  if (!holds) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
  }
}

}  // namespace tarnwell::fuzz
