// Fuzz target: the parameter file reader.
#include "fuzz/fuzz_target.h"

VORLO_FUZZ_TARGET(feed_parameter_file)
