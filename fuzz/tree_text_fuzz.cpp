// Fuzz target: the tree text reader.
#include "fuzz/fuzz_target.h"

VORLO_FUZZ_TARGET(feed_tree_text)
