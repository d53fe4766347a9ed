// A stop request from outside: SIGINT (Ctrl-C) or SIGTERM (what batch
// schedulers send before a job's time runs out) asks the run to stop after
// the generation it is in (evaluated and reported; a signal during breeding
// lets the bred generation be evaluated and reported first), with a
// checkpoint from which it can be resumed. A request made during start-up
// (the command line, a checkpoint being read, the initial populations) is
// kept until then: the first generation is evaluated and reported (a resumed
// run's was before its checkpoint), checkpointed, and the run stops. A
// second signal ends the process at once.
//
// The handlers only set a flag; the generation loop looks at it once per
// generation, at its checkpoint step, so a stop never cuts into an
// evaluation, a report or a breeding.
#pragma once

namespace vorlo {

// Installs the handlers for SIGINT and SIGTERM for its lifetime and puts the
// previous ones back afterwards. Clears any earlier request.
class stop_request_handlers {
 public:
  stop_request_handlers();
  ~stop_request_handlers();
  stop_request_handlers(const stop_request_handlers&) = delete;
  stop_request_handlers& operator=(const stop_request_handlers&) = delete;
};

// The number of the signal that asked the run to stop, or 0.
int stop_request_signal();

struct run;
struct checkpoint_settings;

// Writes the checkpoint of `r` at `generation`, at which the run stops on
// request, under the name `settings` give it and tells the user how to
// resume it. A checkpoint that cannot be written is a fatal error: the run
// could not be resumed, and its exit status must say so.
void checkpoint_stopped_run(const run& r, int generation, const checkpoint_settings& settings);

}  // namespace vorlo
