// The run-wide temperature of "boltzman" selection. It is read from
// "boltzman_hi" (or "max_generations", or 51), "boltzman_low" and
// "boltzman_step" when the first boltzman selector of the process is made,
// and falls by one step, never below the low value, with every boltzman
// selector made after that, whatever phase, subpopulation or exchange makes
// it. Checkpoints do not store it.
#pragma once

namespace vorlo {

// The temperature the next boltzman selector will use; reads the settings if
// no boltzman selector has been made yet.
double boltzman_temperature();

// Forgets the temperature, so that the next boltzman selector reads the
// settings again as the first one of a run does.
void reset_boltzman_temperature();

}  // namespace vorlo
