// The generation loop: evaluation, report, checkpoint, exchange and breeding
// of every generation from the start generation to "max_generations", or to
// the generation in which the application asks to stop.
#pragma once

namespace vorlo {

struct subpop_set;
struct evaluator;
class progress_console;

// Runs the generations of the run, evaluating through `evaluation`. The two
// timers (whole seconds) belong to the caller and receive the accumulated
// evaluation and breeding time. On a restarted run the start generation,
// already evaluated and reported before its checkpoint, is neither evaluated
// nor reported again. `progress`, when given, shows the run on the console.
void run_generations(subpop_set* set, evaluator& evaluation, int start_generation,
                     int& evaluation_timer, int& breeding_timer, int restarted,
                     progress_console* progress = nullptr);

}  // namespace vorlo
