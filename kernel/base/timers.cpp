// Wall-clock timers in whole seconds.
#include "kernel/base/timers.h"

#include <cstdio>
#include <ctime>

namespace vorlo {

// Reads the system clock and does plain integer arithmetic on seconds: stamp two timers, take
// their difference, add it to a total, then format it.
void timer_stamp(timer& t) { t = static_cast<timer>(std::time(nullptr)); }

void timer_clear(timer& t) { t = 0; }

void timer_elapsed(timer& result, timer start, timer end) { result = end - start; }

void timer_accumulate(timer& total, timer amount) { total += amount; }

const char* timer_format(timer t) {
  static char text[32];
  std::snprintf(text, sizeof text, "%ds wall", t);
  return text;
}

}  // namespace vorlo
