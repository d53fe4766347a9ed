// The temperature of "boltzman" selection, kept in the run's selection
// state. Every run starts it from "boltzman_hi" (or "max_generations", or
// 51), "boltzman_low" and "boltzman_step" before its first boltzman selector
// is made; it falls by one step, never below the low value, with every
// boltzman selector made, whatever phase, subpopulation or exchange makes
// it. Checkpoints do not store it, so a resumed run starts again at the high
// value.
#pragma once

#include "kernel/selection/selection.h"

namespace vorlo {

// Reads the settings into `state` and sets the temperature to the high
// value: part of every run's start-up, after its settings are in.
void start_boltzman_temperature(selection_state& state);

}  // namespace vorlo
