// Fuzz target: the command line reader.
#include "fuzz/fuzz_target.h"

VORLO_FUZZ_TARGET(feed_command_line)
