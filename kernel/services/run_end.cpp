// The early end of a run: end_run, the process end handler and the
// deferral of fatal errors on threads that work for another.
#include "kernel/services/run_end.h"

#include <cstdio>

namespace vorlo {
namespace {

process_end_handler end_handler = nullptr;
thread_local bool deferring = false;

}  // namespace

void set_process_end_handler(process_end_handler handler) { end_handler = handler; }

void end_run(int status) {
  if (!deferring) {
    std::fflush(stdout);
    if (end_handler != nullptr) end_handler(status);
  }
  throw run_ended{status};
}

fatal_errors_deferred::fatal_errors_deferred() : outer_(deferring) { deferring = true; }

fatal_errors_deferred::~fatal_errors_deferred() { deferring = outer_; }

bool fatal_errors_deferred_here() { return deferring; }

void raise_on_this_thread(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const deferred_fatal_error& deferred) {
    fatal_error("%s", deferred.text.c_str());
  } catch (const run_ended& end) {
    end_run(end.status);
  }
}

}  // namespace vorlo
