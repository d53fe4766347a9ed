// Option tokens of a selection method, where their problems go, and the
// numeric conversion of option values.
#include "kernel/selection/method_options.h"

#include <cstdarg>
#include <cstdlib>

#include "kernel/selection/selection.h"
#include "kernel/services/output.h"
#include "kernel/services/text_format.h"

namespace vorlo {

// Turns option texts into tokens and numbers and routes their problems: either the first one ends
// the run through fatal_error, or each goes to errors_, whose count the start-up check returns.
void option_problems::report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (ends_run_) {
    const string message = vformat(format, args);
    fatal_error("%s", message.c_str());
  }
  errors_.vreport(format, args);
  va_end(args);
}

method_option_tokens::method_option_tokens(const char* method_name, const char* text,
                                           option_problems& problems) {
  count_ = split_options(text, &tokens_);
  if (count_ < 0) {
    // split_options has left tokens_ null, so with a count of zero readers skip their loop and the
    // destructor frees nothing.
    count_ = 0;
    problems.report("unmatched \")\" in %s options.  (%s)", method_name, text);
  }
}

method_option_tokens::~method_option_tokens() { free_options(count_, &tokens_); }

// Text after the number is ignored: "0.5x" gives 0.5.
double leading_double(const char* token) { return std::strtod(token, nullptr); }

}  // namespace vorlo
