// Fuzz target: the checkpoint reader.
#include "fuzz/fuzz_target.h"

VORLO_FUZZ_TARGET(feed_checkpoint)
