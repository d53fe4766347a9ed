// The run's random number generator: a subtractive lagged-Fibonacci generator
// over 55 whole numbers below 10000000. Every random decision of a run draws
// from run_random in a fixed order, and checkpoints save and restore its
// state, so a run is reproducible from its seed and resumable exactly.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace vorlo {

inline constexpr int random_table_size = 55;

// The mutual exclusion around each draw. The run draws from one thread at a
// time, so the lock is nearly always free: taking and releasing it are two
// atomic operations, where a std::mutex costs two library calls on every one
// of the run's draws. A thread that finds it held yields until it is free.
class draw_lock {
 public:
  void lock() noexcept {
    while (held_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() noexcept { held_.clear(std::memory_order_release); }

 private:
  std::atomic_flag held_;
};

struct random_state {
  double modulus = 10000000.0;
  double seed_base = 1618033.0;
  double floor_value = 0.0;  // a value below it has modulus added
  double table[random_table_size] = {};
  int next_index = 0;
  int lag_index = 31;
  draw_lock lock;  // held during each draw
};

// The run's generator lives here, not in the run object, because
// applications draw from it by name (an ERC terminal's ephem_gen is handed
// no run); each run seeds it at start-up or restores it from a checkpoint.
extern random_state run_random;

// Seeds for which every draw lies in [0, 1): those whose reduced difference
// from seed_base is not negative. Every seed from 0 to 1618033 qualifies.
bool random_seed_valid(int seed);
void seed_random(random_state& state, int seed);
// The next value in [0, 1).
double random_double(random_state& state);
// random_double * n truncated: 0 .. n-1 for n >= 1.
int random_int(random_state& state, int n);
void close_random(random_state& state);

// Whether the values of `state` are ones seeding and drawing leave in a
// generator: its constants, indexes within the table, and whole numbers
// below the modulus in the table. A state restored from a checkpoint must be.
bool random_state_valid(const random_state& state);

// Seeds run_random from "random_seed", entering "1" when it is absent.
void initialize_random_seed();

}  // namespace vorlo
