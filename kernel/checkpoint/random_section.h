// The random state in a checkpoint's global section: "random-state: %d ",
// the size of the saved form, the saved form in hex and a newline. The saved
// form is every field of the generator but its lock, packed in order:
// modulus, seed_base and floor_value (doubles), the table (55 doubles),
// next_index and lag_index (ints), 472 bytes in all.
#pragma once

#include <cstddef>
#include <cstdio>

#include "kernel/services/random.h"

namespace vorlo {

struct checkpoint_reader;

inline constexpr std::size_t random_saved_size = 472;

// A new counted block holding the saved form (*size = 472); the caller
// releases it with mem_free.
void* copy_random_state(random_state& state, std::size_t* size);
// Installs a saved form; the destination's lock is left alone. A saved form
// that no seed could produce (values out of range, bad indexes) is a fatal
// error.
void restore_random_state(random_state& destination, const void* saved);

void write_random_state(std::FILE* file, random_state& state);
// Reads the line into `state`; a line of another size or with other than
// hex digits is corruption of the section being read.
void read_random_state(checkpoint_reader& reader, random_state& state);

}  // namespace vorlo
