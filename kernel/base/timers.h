// Wall-clock timers of whole seconds: the run's overall, evaluation and
// breeding times, printed in the closing system statistics.
#pragma once

namespace vorlo {

using timer = int;

void timer_stamp(timer& t);                                 // t = the clock, in seconds
void timer_clear(timer& t);                                 // t = 0
void timer_elapsed(timer& result, timer start, timer end);  // result = end - start
void timer_accumulate(timer& total, timer amount);          // total += amount
// "%ds wall" for the timer, in one shared buffer that the next call overwrites.
const char* timer_format(timer t);

}  // namespace vorlo
