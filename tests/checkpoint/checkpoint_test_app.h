// A small application for the checkpoint tests: individuals of two trees over
// one function set with an eager and a lazy function, a plain terminal and an
// ERC terminal, so that checkpoints carry skip cells, several trees and
// shared constants. The two trees should sum to 7777. Its application section
// holds one line of its own state, the number of evaluations so far.
#pragma once

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/programs/function_sets.h"

namespace vorlo::testing {

// Written and read by the save_state and restore_state hooks.
extern int app_state_value;

extern const application_hooks test_application;

}  // namespace vorlo::testing
