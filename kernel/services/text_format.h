// Formatting into the program's own strings, for the parameter names the
// breeding tables look up and the messages that the option readers of the
// breeding operators and the selection methods report.
#pragma once

#include <cstdarg>

#include "kernel/run/memory.h"

namespace vorlo {

// The text printf would write for `format` and `args`, whatever its length.
string vformat(const char* format, va_list args);

// The same with the arguments given in the call.
string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vorlo
