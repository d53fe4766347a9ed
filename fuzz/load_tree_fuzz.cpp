// Fuzz target: the load tree reader.
#include "fuzz/fuzz_target.h"

VORLO_FUZZ_TARGET(feed_load_tree)
