// The subtractive lagged-Fibonacci generator behind run_random. All values
// are whole numbers held in doubles, so the arithmetic is exact and every
// platform draws the same sequence.
#include "kernel/services/random.h"

#include <cmath>
#include <mutex>

#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

random_state run_random;

namespace {

constexpr double modulus = 10000000.0;
constexpr double seed_base = 1618033.0;
constexpr int first_lag_index = 31;

// seed_base - seed with the nearest multiple of the modulus removed (halves
// rounded away from zero): the starting value of the table.
double seed_remainder(int seed) {
  double mj = seed_base - static_cast<double>(seed);
  double n = std::trunc(mj >= 0 ? mj / modulus + 0.5 : mj / modulus - 0.5);
  return mj - n * modulus;
}

// The index after i round the table; i is always a valid index (seeding and
// restoring see to that), so a comparison does the work of a remainder.
int following_index(int i) { return i + 1 == random_table_size ? 0 : i + 1; }

double wrap_below_floor(double value, const random_state& state) {
  return value < state.floor_value ? value + state.modulus : value;
}

bool whole_number_in_range(double value) {
  return value >= 0.0 && value < modulus && std::floor(value) == value;
}

}  // namespace

bool random_state_valid(const random_state& s) {
  if (s.modulus != modulus || s.seed_base != seed_base || s.floor_value != 0.0) return false;
  if (s.next_index < 0 || s.next_index >= random_table_size) return false;
  if (s.lag_index < 0 || s.lag_index >= random_table_size) return false;
  for (double value : s.table) {
    if (!whole_number_in_range(value)) return false;
  }
  return true;
}

bool random_seed_valid(int seed) { return seed_remainder(seed) >= 0.0; }

void seed_random(random_state& state, int seed) {
  state.modulus = modulus;
  state.seed_base = seed_base;
  state.floor_value = 0.0;
  double mj = seed_remainder(seed);
  state.table[random_table_size - 1] = mj;
  double mk = 1.0;
  for (int i = 1; i < random_table_size; ++i) {
    int ii = (21 * i) % random_table_size - 1;
    state.table[ii] = mk;
    mk = wrap_below_floor(mj - mk, state);
    mj = state.table[ii];
  }
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < random_table_size; ++i) {
      state.table[i] =
          wrap_below_floor(state.table[i] - state.table[(i + 30) % random_table_size], state);
    }
  }
  state.next_index = 0;
  state.lag_index = first_lag_index;
}

double random_double(random_state& state) {
  std::lock_guard<draw_lock> hold(state.lock);
  state.next_index = following_index(state.next_index);
  state.lag_index = following_index(state.lag_index);
  double mj = wrap_below_floor(state.table[state.next_index] - state.table[state.lag_index], state);
  state.table[state.next_index] = mj;
  return mj / state.modulus;
}

int random_int(random_state& state, int n) { return static_cast<int>(random_double(state) * n); }

// The lock needs no release; the state simply stops being drawn from.
void close_random(random_state&) {}

void initialize_random_seed() {
  const char* text = get_parameter("random_seed");
  int seed = 1;
  if (text != nullptr) {
    seed = text_to_int(text);
    write_message(out_sys, 20, "    seeding random number generator with %d.\n", seed);
  } else {
    add_parameter("random_seed", "1", copy_name | copy_value);
    write_message(out_sys, 20, "    no random number seed specfied; using %d.\n", seed);
  }
  if (!random_seed_valid(seed)) {
    fatal_error(
        "random_seed %d cannot be used: it would draw numbers outside [0, 1); "
        "seeds from 0 to 1618033 always work.",
        seed);
  }
  seed_random(run_random, seed);
}

}  // namespace vorlo
