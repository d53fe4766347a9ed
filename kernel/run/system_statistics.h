// The closing "SYSTEM STATISTICS" report of a run: memory, times, the sizes
// of the generation spaces and the counters of the constant pool.
#pragma once

#include "kernel/base/timers.h"

namespace vorlo {

struct program_storage;

// `storage` is the run's, released already: its figures are what it reached.
void print_system_statistics(timer overall, timer evaluation, timer breeding,
                             const program_storage& storage);

}  // namespace vorlo
