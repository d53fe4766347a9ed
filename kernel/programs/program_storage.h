// What a run builds its programs in: the two generation spaces, where new
// trees are assembled before they get arrays of their own, and the pool of
// ephemeral random constants that the trees' constant cells refer to. The
// run owns one from its services stage to its close (kernel/run/run.h) and
// hands it to what generates, reads or breeds trees, and to what sweeps,
// saves or counts the constants.
#pragma once

#include "kernel/programs/erc.h"
#include "kernel/programs/tree.h"

namespace vorlo {

struct program_storage {
  erc_pool constants;
  generation_space spaces[generation_space_count];
};

}  // namespace vorlo
