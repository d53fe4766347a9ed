// Fuzz target: the trail reader.
#include "fuzz/fuzz_target.h"

VORLO_FUZZ_TARGET(feed_trail)
