// The body shared by every fuzz target: one input through one feeder within
// the run's boundary, where a fatal error ends it as it ends a run. Afterwards the session must
// have given back every counted byte and every file it opened; anything left over is reported as a
// crash so that the fuzzer keeps the input.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/feeders.h"
#include "kernel/base/memory.h"
#include "kernel/services/run_end.h"

namespace vorlo::fuzz {

inline int open_descriptor_count() {
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
  }
  return count;
}

inline int run_one_input(feeder feed, const std::uint8_t* data, std::size_t size) {
  const int descriptors = open_descriptor_count();
  const std::int64_t in_use = memory_statistics().in_use;
  within_run_boundary([&] {
    feed(data, size);
    return 0;
  });
  const std::int64_t left = memory_statistics().in_use - in_use;
  if (left != 0) {
    std::fprintf(stderr, "input left %lld counted bytes not freed\n", static_cast<long long>(left));
    std::abort();
  }
  if (open_descriptor_count() != descriptors) {
    std::fprintf(stderr, "input left a file open\n");
    std::abort();
  }
  return 0;
}

}  // namespace vorlo::fuzz

#define VORLO_FUZZ_TARGET(feeder_name)                                                \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    return ::vorlo::fuzz::run_one_input(::vorlo::fuzz::feeder_name, data, size);      \
  }
