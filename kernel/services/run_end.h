// How a run ends before its time: a fatal error, the usage text or --help
// ends the run where it happens by unwinding, as the kernel's own exception,
// to the run's boundary, which the program's main, the fuzz targets, the
// benchmarks' session and the tests enter the kernel through. On the way out
// every owner releases what it holds; the boundary writes nothing of its own
// (the fatal error's lines were written where it was raised) and hands back
// the status. On a thread that works for another (an evaluation thread), a
// fatal error writes nothing: it unwinds to the task that thread runs, and
// the thread it works for raises it again as its own.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "kernel/services/output.h"

namespace vorlo {

// The run ends with `status`; caught only by within_run_boundary.
struct run_ended {
  int status;
};

// Ends the run: standard output is flushed and the process end handler is
// told, then the run unwinds to its boundary as run_ended.
[[noreturn]] void end_run(int status);

// Called by end_run, with the status, before the run unwinds: a process that
// works with others (an evaluation rank, or the run that leads them) tells
// them it is ending. Null removes it.
using process_end_handler = void (*)(int status);
void set_process_end_handler(process_end_handler handler);

// A fatal error raised while fatal errors are deferred: its text, for the
// thread the task was run for. Held in the standard library's memory, not
// the counting allocator's, which only the run's own thread may use.
struct deferred_fatal_error {
  std::string text;
};

// While one is alive, fatal errors on this thread unwind as
// deferred_fatal_error (and end_run as run_ended) without writing anything
// or telling the process end handler.
class fatal_errors_deferred {
 public:
  fatal_errors_deferred();
  ~fatal_errors_deferred();
  fatal_errors_deferred(const fatal_errors_deferred&) = delete;
  fatal_errors_deferred& operator=(const fatal_errors_deferred&) = delete;

 private:
  bool outer_;
};
bool fatal_errors_deferred_here();

// Raises on this thread a failure caught on one that worked for it: a
// deferred fatal error becomes this thread's fatal error with the same text,
// a deferred end of the run this thread's end_run; anything else is thrown
// again as it is.
[[noreturn]] void raise_on_this_thread(std::exception_ptr failure);

// The run's boundary: the result of `body`, or the status of the end that
// unwound out of it. The standard library's failures (no memory, a file name
// it could not make into a path) become fatal errors first. The output
// streams are closed as the end of the process would close them.
template <class Body>
int within_run_boundary(Body&& body) {
  try {
    try {
      return body();
    } catch (const std::bad_alloc&) {
      fatal_error("out of memory.");
    } catch (const std::exception& failure) {
      fatal_error("%s", failure.what());
    }
  } catch (const run_ended& end) {
    close_output_streams();
    return end.status;
  }
}

}  // namespace vorlo
