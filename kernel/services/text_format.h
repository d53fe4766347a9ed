// Formatting into the program's own strings: the one way parameter names
// with numbers in them ("tree[%d].max_depth", "exch[%d].to") are made, and
// the messages the option readers report.
#pragma once

#include <cstdarg>

#include "kernel/base/memory.h"

namespace vorlo {

// The text printf would write for `format` and `args`, whatever its length.
string vformat(const char* format, va_list args);

// The same with the arguments given in the call.
string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vorlo
