// The closing "SYSTEM STATISTICS" report. It runs after every subsystem has
// been torn down, so "not freed" shows what the run failed to release.
#include "kernel/run/system_statistics.h"

#include "kernel/base/memory.h"
#include "kernel/programs/program_storage.h"
#include "kernel/services/output.h"

namespace vorlo {
namespace {

// Prints the run's closing figures through write_message, all to out_sys at the one level below.
// print_system_statistics fixes the order of the sections: memory, times, generation spaces, then
// constants. The memory counters are fetched here from memory_statistics, while the timers and the
// storage come from the caller, so the caller decides when those figures are final.
constexpr int level = 30;

void print_memory() {
  memory_counts m = memory_statistics();
  write_message(out_sys, level, "\n------- memory -------\n");
  write_message(out_sys, level, "           allocated:      %lld\n",
                static_cast<long long>(m.allocated));
  write_message(out_sys, level, "               freed:      %lld\n",
                static_cast<long long>(m.freed));
  // Computed here rather than counted: 1000 allocated and 960 freed print as 40, and 0 means that
  // everything counted was released.
  write_message(out_sys, level, "           not freed:      %lld\n",
                static_cast<long long>(m.allocated - m.freed));
  write_message(out_sys, level, "       max allocated:      %lld\n",
                static_cast<long long>(m.max_allocated));
  write_message(out_sys, level, "    malloc'ed blocks:      %lld\n",
                static_cast<long long>(m.malloced_blocks));
  write_message(out_sys, level, "   realloc'ed blocks:      %lld\n",
                static_cast<long long>(m.realloced_blocks));
  write_message(out_sys, level, "      free'ed blocks:      %lld\n",
                static_cast<long long>(m.freed_blocks));
}

void print_times(timer overall, timer evaluation, timer breeding) {
  write_message(out_sys, level, "\n------- time -------\n");
  write_message(out_sys, level, "             overall:      %s\n", timer_format(overall));
  write_message(out_sys, level, "          evaluation:      %s\n", timer_format(evaluation));
  write_message(out_sys, level, "            breeding:      %s\n", timer_format(breeding));
}

// Taking the array by reference keeps its length in the type, so an array of another size does not
// compile and the loop bound matches the argument.
void print_generation_spaces(const generation_space (&spaces)[generation_space_count]) {
  write_message(out_sys, level, "\n------- generation spaces -------\n");
  for (int space = 0; space < generation_space_count; ++space) {
    write_message(out_sys, level, "      space %3d size:      %d\n", space, spaces[space].capacity);
  }
}

void print_constants(const erc_pool& counts) {
  // A run that handed out no constants gets no section at all, not even the heading.
  if (counts.handed_out <= 0) return;
  write_message(out_sys, level, "\n------- ephemeral random constants -------\n");
  write_message(out_sys, level, "                used:      %d\n", counts.handed_out);
  write_message(out_sys, level, "               freed:      %d\n", counts.collected);
  write_message(out_sys, level, "           allocated:      %d\n", counts.allocated);
  write_message(out_sys, level, "              blocks:      %d\n", counts.chunk_count);
}

}  // namespace

// The memory counters are read during this call, so anything the caller still holds from the
// counted allocator shows up as not freed.
void print_system_statistics(timer overall, timer evaluation, timer breeding,
                             const program_storage& storage) {
  write_message(out_sys, level, "\nSYSTEM STATISTICS\n");
  print_memory();
  print_times(overall, evaluation, breeding);
  print_generation_spaces(storage.spaces);
  print_constants(storage.constants);
}

}  // namespace vorlo
