// Symbolic regression: find a program that computes x^4 + x^3 + x^2 + x
// from x, judged on 20 points spread evenly over [-1, 1]. The programs have
// one tree, "EXPR", over one type (real numbers in the fixed point of
// fixed_point.h), built from the functions + - * and % (protected division)
// and the terminals x and R, an ephemeral random constant in [-1, 1].
//
// Fitness: the sum over the points of the absolute error; a point counts as
// a hit when its error is below 0.01, and the run stops as soon as a program
// hits all 20 points.
#include <cmath>
#include <cstdio>
#include <iterator>

#include "fixed_point.h"
#include "kernel/app_hooks/app_hooks.h"
#include "kernel/app_hooks/context_state.h"
#include "kernel/base/memory.h"
#include "kernel/population/population.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "kernel/report/stats.h"
#include "kernel/services/output.h"
#include "kernel/services/random.h"

namespace regression {
namespace {

using vorlo::call_argument;
using vorlo::eval_context;

constexpr int point_count = 20;
constexpr double hit_error = 0.01;
constexpr int type_real = 0;

struct fitness_case {
  gp_value x;     // the program's input
  double target;  // x^4 + x^3 + x^2 + x of that input
};
fitness_case cases[point_count];

// What one evaluation context keeps: the input of the case it is running,
// read by the terminal x.
struct case_input {
  gp_value x = 0;
};

case_input& input_of(eval_context& context) { return vorlo::context_state<case_input>(context); }

gp_value plus(eval_context&, int, const call_argument* a) {
  return fixed_add(a[0].value, a[1].value);
}
gp_value minus(eval_context&, int, const call_argument* a) {
  return fixed_sub(a[0].value, a[1].value);
}
gp_value times(eval_context&, int, const call_argument* a) {
  return fixed_mul(a[0].value, a[1].value);
}
gp_value divide(eval_context&, int, const call_argument* a) {
  return fixed_div(a[0].value, a[1].value);
}
gp_value input(eval_context& context, int, const call_argument*) { return input_of(context).x; }

void new_constant(gp_value* value) {
  *value = to_fixed(-1.0 + 2.0 * vorlo::random_double(vorlo::run_random));
}

const char* constant_text(gp_value value) {
  static char text[32];
  std::snprintf(text, sizeof text, "%.5f", to_real(value));
  return text;
}

using vorlo::eager_function;
using vorlo::erc_terminal;
using vorlo::normal_terminal;
constexpr int real = type_real;

const vorlo::function_def primitives[] = {
    {plus, nullptr, nullptr, 2, "+", eager_function, -1, 0, real, {real, real, 0, 0}},
    {minus, nullptr, nullptr, 2, "-", eager_function, -1, 0, real, {real, real, 0, 0}},
    {times, nullptr, nullptr, 2, "*", eager_function, -1, 0, real, {real, real, 0, 0}},
    {divide, nullptr, nullptr, 2, "%", eager_function, -1, 0, real, {real, real, 0, 0}},
    {input, nullptr, nullptr, 0, "x", normal_terminal, -1, 0, real, {0, 0, 0, 0}},
    {nullptr, new_constant, constant_text, 0, "R", erc_terminal, -1, 0, real, {0, 0, 0, 0}},
};

double target_of(double x) { return x * x * x * x + x * x * x + x * x + x; }

// The value of the context's individual for one case.
double run_program(eval_context& context, const fitness_case& c) {
  input_of(context).x = c.x;
  return to_real(vorlo::evaluate_tree(context, context.ind->trees[0].cells, 0));
}

// The context the best-of-run report runs its program in, made with the
// first report for the layout of the run's populations.
eval_context* report_context = nullptr;

int build_function_sets() {
  // The kernel edits the table it is given, so it gets a working copy.
  vorlo::function_def working[std::size(primitives)];
  for (std::size_t i = 0; i < std::size(primitives); ++i) working[i] = primitives[i];
  vorlo::function_set set;
  set.entries = working;
  set.size = static_cast<int>(std::size(working));
  const vorlo::tree_request tree{0, type_real, "EXPR"};
  return vorlo::build_function_sets(&set, 1, &tree, 1);
}

int open_context(eval_context& context) { return vorlo::open_context_state<case_input>(context); }
void close_context(eval_context& context) { vorlo::close_context_state<case_input>(context); }

// The cases are fixed, so a resumed run rebuilds them here and checkpoints
// need no application data.
int initialize(int) {
  for (int i = 0; i < point_count; ++i) {
    const gp_value x = to_fixed(-1.0 + 2.0 * i / (point_count - 1));
    cases[i] = {x, target_of(to_real(x))};
  }
  return 0;
}

void evaluate_individual(eval_context& context) {
  vorlo::individual* ind = context.ind;
  double error_sum = 0.0;
  int hits = 0;
  for (const fitness_case& c : cases) {
    const double error = std::fabs(run_program(context, c) - c.target);
    error_sum += error;
    if (error < hit_error) ++hits;
  }
  ind->raw_fitness = error_sum;
  ind->standardized_fitness = error_sum;
  ind->adjusted_fitness = 1.0 / (1.0 + error_sum);
  ind->hits = hits;
  ind->needs_evaluation = 0;
}

// Shows the best program of the run point by point, and stops the run once
// it hits every point.
int end_of_generation(int, vorlo::subpop_set* subpops, int, vorlo::stats_record*,
                      vorlo::stats_record* run) {
  if (run == nullptr || run[0].bestn == nullptr || run[0].bestn[0] == nullptr) return 0;
  if (report_context == nullptr) {
    report_context = vorlo::mem_new<eval_context>(*subpops->populations[0]->layout);
    open_context(*report_context);
  }
  vorlo::individual& best = *run[0].bestn[0]->individual_copy;
  report_context->ind = &best;
  vorlo::write_text(vorlo::out_bst, 50, "BEST OF RUN INDIVIDUAL, POINT BY POINT:\n");
  vorlo::write_text(vorlo::out_bst, 50, "           x       target      program        error\n");
  for (const fitness_case& c : cases) {
    const double value = run_program(*report_context, c);
    vorlo::write_message(vorlo::out_bst, 50, "%12.5f %12.5f %12.5f %12.5f\n", to_real(c.x),
                         c.target, value, std::fabs(value - c.target));
  }
  return best.hits == point_count ? 1 : 0;
}

void uninitialize() {
  if (report_context == nullptr) return;
  close_context(*report_context);
  vorlo::mem_delete(report_context);
  report_context = nullptr;
}

}  // namespace

// The hooks the regression has; the others keep the kernel's defaults (no
// streams of its own, nothing after breeding, nothing in checkpoints).
const vorlo::application_hooks hooks{
    .build_function_sets = build_function_sets,
    .initialize = initialize,
    .open_context = open_context,
    .close_context = close_context,
    // An evaluation reads the fixed cases and writes only its context's input.
    .evaluation_keeps_contract = [] { return 1; },
    .evaluate_individual = evaluate_individual,
    .end_of_generation = end_of_generation,
    .uninitialize = uninitialize,
};

}  // namespace regression

// The program's application, which the kernel's main hands to the run.
const vorlo::application_hooks& vorlo::program_application() { return regression::hooks; }
