// The generation loop: evaluation, report, checkpoint, exchange and breeding
// of every generation from the start generation to "max_generations", or to
// the generation in which the application asks to stop.
#pragma once

namespace vorlo {

struct run;
struct evaluator;

// Runs the generations of `r` (its subpopulations, exchange plan and
// breeding tables), evaluating through `evaluation`, from r.start_generation;
// the run's two timers (whole seconds) receive the accumulated evaluation
// and breeding time. On a restarted run the start generation, already
// evaluated and reported before its checkpoint, is neither evaluated nor
// reported again. The run's progress console, when it has one, shows the
// run on the console.
void run_generations(run& r, evaluator& evaluation);

}  // namespace vorlo
