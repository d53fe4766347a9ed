// The program's run from start to end (see startup.h): the informational
// options, the command line with its defaults and checkpoint, and run_main,
// which opens the run to its services, enters the command line, opens it the
// rest of the way, runs the generation loop and closes it.
#include "kernel/run/startup.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/checkpoint/checkpoint.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/run/generation_loop.h"
#include "kernel/run/parameter_check.h"
#include "kernel/run/run.h"
#include "kernel/run/stop_request.h"
#include "kernel/services/output.h"
#include "kernel/services/param_file.h"
#include "kernel/services/parameters.h"
#include "kernel/services/run_end.h"

namespace vorlo {
namespace {

const char* const version_line = "[ kernel version 1.0; 11 July 1995.\n";

// Entered before any option, without copying, in this order.
const char* const built_in_defaults[][2] = {
    {"output.basename", "vorlo"},
    {"output.stt_interval", "1"},
    {"output.detail", "50"},
    {"output.bestn", "1"},
    {"output.digits", "4"},
    {"init.method", "half_and_half"},
    {"init.depth", "2-6"},
    {"init.random_attempts", "100"},
    {"checkpoint.filename", "gp%06d.ckp"},
    {"multiple.subpops", "1"},
};

void print_usage(std::FILE* out, const char* program) {
  std::fprintf(out, "usage: %s options\nValid options are:\n", program);
  std::fputs("      [-f parameterfile]     read named parameter file\n", out);
  std::fputs("      [-c checkpointfile]    restart from name checkpoint file\n", out);
  std::fputs("      [-p name=value]        set parameter name to value\n", out);
  std::fputs("      [-q]                   run in quiet mode\n", out);
  std::fputs("      [-d symbol]            define symbol\n", out);
  std::fputs("      [-u symbol]            undefine symbol\n", out);
}

const char* program_name(int argc, char** argv) {
  return argc > 0 && argv[0] != nullptr ? argv[0] : "vorlo";
}

// The settings a run cannot start without, as the kernel and the
// application declare them.
void print_required_settings(std::FILE* out) {
  std::fputs("Required settings (in a parameter file, or with -p):\n     ", out);
  const char* separator = " ";
  for (int i = 0; i < declared_name_count(); ++i) {
    const parameter_name& name = declared_name(i);
    if (!(name.flags & name_required)) continue;
    std::fprintf(out, "%s%s", separator, name.pattern);
    separator = ", ";
  }
  std::fputs("\n      (breed[N].operator and breed[N].rate for each phase N)\n", out);
}

void print_help(const char* program) {
  print_usage(stdout, program);
  std::fputs("      [-h, --help]           show this text and end\n", stdout);
  std::fputs("      [--version]            show the version and build and end\n", stdout);
  print_required_settings(stdout);
  std::fputs("The manual: README.md, and docs/parameters.md for every parameter, in\n", stdout);
  std::fputs("      " VORLO_SOURCE_FOLDER "\n      and, once installed, in " VORLO_MANUAL_FOLDER
             "\n",
             stdout);
}

// --help, -h and --version as the first argument answer at once, before the
// run starts.
void answer_informational_option(int argc, char** argv) {
  if (argc < 2) return;
  const char* first = argv[1];
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
    print_help(program_name(argc, argv));
    end_run(0);
  }
  if (std::strcmp(first, "--version") == 0) {
    std::fputs(version_line, stdout);
    std::fputs("[ vorlo " VORLO_VERSION ", " VORLO_BUILD " build.\n", stdout);
    end_run(0);
  }
}

// A run that a fatal error ends gives back all it holds on the way out; a
// completed run is closed in its own order.
struct abandoned_on_unwinding {
  run& r;
  ~abandoned_on_unwinding() {
    if (std::uncaught_exceptions() > 0) abandon_run(r);
  }
};

void enter_defaults() {
  for (const auto& entry : built_in_defaults) add_parameter(entry[0], entry[1], 0);
}

// Only 'd' and 'u' take text in the same argument; every other option is a
// '-' and one letter.
bool is_option(const char* argument) {
  if (argument[0] != '-' || argument[1] == '\0') return false;
  return argument[1] == 'd' || argument[1] == 'u' || argument[2] == '\0';
}

// Breeding reads "probabilistic_operators" as an integer, so it must hold "1"
// or "0". A checkpoint holds it so already, but a -p after -c may have given
// it as "yes" or "off". A value already in that form is left in its place:
// moving it would change the order of the parameters in later checkpoints.
void normalize_probabilistic_operators(int restarted) {
  const char* name = "probabilistic_operators";
  const char* value = get_parameter(name);
  const bool normal =
      value != nullptr && (std::strcmp(value, "1") == 0 || std::strcmp(value, "0") == 0);
  if (!restarted || !normal) normalize_boolean_parameter(name, 1);
}

struct command_line {
  int argc;
  char** argv;
  int next = 1;
  bool failed = false;
  bool unrecognized = false;
  int restarted = 0;
  const char* checkpoint = nullptr;
  fixed_settings checkpoint_settings = {};  // as the checkpoint left them
};

void report_unrecognized(command_line& line, const char* argument) {
  signal_error(msg_error, "unrecognized command line option: \"%s\".", argument);
  line.failed = true;
  line.unrecognized = true;
}

// The argument that an option consumes, or null (reported) when the option
// is the last argument.
const char* take_argument(command_line& line, const char* option) {
  if (line.next < line.argc) return line.argv[line.next++];
  signal_error(msg_error, "command line option \"%s\" needs an argument.", option);
  line.failed = true;
  return nullptr;
}

// -dSYM or -d SYM; likewise for -u.
const char* symbol_argument(command_line& line, const char* option) {
  return option[2] != '\0' ? option + 2 : take_argument(line, option);
}

void load_checkpoint(command_line& line, const char* option, run& r) {
  if (line.restarted) {
    signal_error(msg_error, "can't load multiple checkpoint files.");
    line.failed = true;
    return;
  }
  const char* file = take_argument(line, option);
  if (file == nullptr) return;
  r.start_generation = checkpoint_read(file, r.layout, &r.subpops, r.statistics, r.storage);
  line.restarted = 1;
  line.checkpoint = file;
  line.checkpoint_settings = checkpoint_fixed_settings();
}

void set_parameter_option(command_line& line, const char* option) {
  const char* assignment = take_argument(line, option);
  if (assignment != nullptr && parse_parameter_assignment(assignment) != 0) {
    signal_error(msg_error, "malformed parameter: \"%s\".", assignment);
    line.failed = true;
  }
}

void process_option(command_line& line, const char* option, run& r) {
  switch (option[1]) {
    case 'f':
      if (const char* file = take_argument(line, option)) read_parameter_file(file);
      break;
    case 'c':
      load_checkpoint(line, option, r);
      break;
    case 'p':
      set_parameter_option(line, option);
      break;
    case 'q':
      set_quiet_mode(1);
      break;
    case 'd':
      if (const char* symbol = symbol_argument(line, option)) define_symbol(symbol);
      break;
    case 'u':
      if (const char* symbol = symbol_argument(line, option)) undefine_symbol(symbol);
      break;
    default:
      report_unrecognized(line, option);
  }
}

}  // namespace

void print_banner() {
  write_text(out_sys, 0, "\n[ vorlo Genetic Programming System.\n");
  write_text(out_sys, 0, version_line);
  write_text(out_sys, 0, "\n\n");
}

int process_command_line(int argc, char** argv, run& r) {
  r.start_generation = 0;
  r.subpops = nullptr;
  if (argc < 2) {
    print_usage(stderr, program_name(argc, argv));
    end_run(1);
  }
  enter_defaults();
  command_line line{argc, argv};
  while (line.next < argc) {
    const char* argument = argv[line.next++];
    if (is_option(argument)) {
      process_option(line, argument, r);
    } else {
      report_unrecognized(line, argument);
    }
  }
  if (line.failed) {
    if (line.unrecognized)
      std::fprintf(stderr, "\"%s --help\" lists the options.\n", program_name(argc, argv));
    fatal_error("command line errors occurred.  dying.");
  }
  if (line.restarted) keep_fixed_settings(line.checkpoint_settings, line.checkpoint);
  normalize_probabilistic_operators(line.restarted);
  return line.restarted;
}

int run_main(int argc, char** argv, const application_hooks& hooks,
             const evaluation_backend& backend) {
  use_application(hooks);
  answer_informational_option(argc, argv);
  // From the start, so that a stop request during start-up, the creation of
  // the initial populations or the reading of a checkpoint is kept for the
  // first generation instead of killing the process.
  const stop_request_handlers stop_handlers;

  run r;
  const abandoned_on_unwinding held{r};
  r.program = true;
  open_run(r, run_stage::services);
  r.restarted = process_command_line(argc, argv, r);
  open_run(r, run_stage::complete);
  {
    evaluator evaluation(backend, r.layout);
    run_generations(r, evaluation);
  }
  return close_run(r);
}

}  // namespace vorlo
