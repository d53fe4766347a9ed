// Handlers for SIGINT and SIGTERM, and the checkpoint of a run stopped by
// one. Everything a handler does is async-signal-safe: it stores the signal
// number in a volatile sig_atomic_t and writes one fixed note with write(2);
// on a second signal it restores the default action and raises the signal
// again, so the process ends at once with the status of a process killed by
// that signal.
#include "kernel/run/stop_request.h"

#include <unistd.h>

#include <csignal>

#include "kernel/checkpoint/checkpoint.h"
#include "kernel/run/run.h"
#include "kernel/services/output.h"

namespace vorlo {
namespace {

volatile std::sig_atomic_t requested_signal = 0;

constexpr int stop_signals[] = {SIGINT, SIGTERM};
constexpr int stop_signal_count = sizeof stop_signals / sizeof stop_signals[0];
struct sigaction previous_actions[stop_signal_count];

extern "C" void on_stop_signal(int signal_number) {
  if (requested_signal != 0) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  requested_signal = signal_number;
  static const char note[] =
      "\nstop requested: the run stops after the current generation and writes a checkpoint;"
      " signal again to end it at once.\n";
  ssize_t written = write(STDERR_FILENO, note, sizeof note - 1);
  static_cast<void>(written);
}

}  // namespace

stop_request_handlers::stop_request_handlers() {
  requested_signal = 0;
  struct sigaction action = {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes of the output files resume by themselves.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < stop_signal_count; ++i) {
    sigaction(stop_signals[i], &action, &previous_actions[i]);
  }
}

stop_request_handlers::~stop_request_handlers() {
  for (int i = 0; i < stop_signal_count; ++i) {
    sigaction(stop_signals[i], &previous_actions[i], nullptr);
  }
}

int stop_request_signal() { return requested_signal; }

void checkpoint_stopped_run(const run& r, int generation, const checkpoint_settings& settings) {
  const string name = checkpoint_file_name(settings.name_template.c_str(), generation);
  const char* checkpoint_name = name.c_str();
  if (!checkpoint_write(checkpoint_of(r, generation), settings, checkpoint_name)) {
    fatal_error(
        "the run was stopped on request after generation %d, but its checkpoint \"%s\" "
        "could not be written.",
        generation, checkpoint_name);
  }
  write_message(out_sys, 0, "\nrun stopped on request (signal %d) after generation %d.\n",
                stop_request_signal(), generation);
  write_message(out_sys, 0,
                "to resume it, run the program again with the option -c \"%s\""
                " (options after it override the checkpoint's parameters).\n",
                checkpoint_name);
}

}  // namespace vorlo
