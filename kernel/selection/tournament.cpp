// "tournament": each pick draws "size" contestants at random, with
// replacement, and keeps the fittest; a tie keeps the contestant drawn first.
#include <cstring>

#include "kernel/population/population.h"
#include "kernel/selection/method_options.h"
#include "kernel/selection/methods.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"

namespace vorlo {

namespace {

// Shared by selector creation and the start-up check, so both apply the same default of 2 and the
// same lower limit.
int read_tournament_size(const char* options, option_problems& problems) {
  int size = 2;
  read_method_options("tournament", options, problems, [&](const char* name, const char* value) {
    if (std::strcmp(name, "size") != 0) return false;
    size = text_to_int(value);
    return true;
  });
  // Tested after all options are read, so it judges the size that will be used; a text without
  // "size" passes with 2.
  if (size < 1) problems.report("tournament size must be at least 1.  (%s)", options);
  return size;
}

// The size is kept in an int of its own because tournament_pick reads the selector's data as an
// int.
int* make_tournament_size(population&, const char* options) {
  option_problems fatal;
  return mem_new<int>(read_tournament_size(options, fatal));
}

int tournament_pick(selector* sel) {
  const population& source = *sel->source;
  const int size = *static_cast<const int*>(sel->data);
  int winner = -1;
  // An empty population must leave here with -1, before random_int is asked for an index out of
  // zero.
  if (source.size == 0) return winner;
  for (int round = 0; round < size; ++round) {
    const int k = random_int(run_random, source.size);
    // The test for -1 comes first, so the first contestant wins without individuals[-1] being
    // read. The strict comparison keeps the earlier of two equals: fitnesses 0.3, 0.8, 0.8 leave
    // the second contestant as winner.
    if (winner == -1 ||
        source.individuals[k].adjusted_fitness > source.individuals[winner].adjusted_fitness) {
      winner = k;
    }
  }
  return winner;
}

}  // namespace

selector* tournament_selection(selector_request request, selector* sel, population* source,
                               const char* options, selection_state*) {
  return answer_selector_request(request, sel, source, options, tournament_selection,
                                 tournament_pick, make_tournament_size);
}

int check_tournament_options(const char* options, const char* parameter) {
  return count_option_problems(options, parameter, read_tournament_size);
}

}  // namespace vorlo
