// Option tokens of a selection method, the unknown-option message and the
// numeric conversion of option values.
#include "kernel/selection/method_options.h"

#include <cstdlib>

#include "kernel/selection/selection.h"
#include "kernel/services/output.h"

namespace vorlo {

method_option_tokens::method_option_tokens(const char* method_name, const char* text) {
  count_ = split_options(text, &tokens_);
  if (count_ < 0)
    signal_error(msg_fatal, "unmatched \")\" in %s options.  (%s)", method_name, text);
}

method_option_tokens::~method_option_tokens() { free_options(count_, &tokens_); }

void unknown_method_option(const char* method_name, const char* option) {
  signal_error(msg_fatal, "unknown %s option \"%s\".", method_name, option);
}

double leading_double(const char* token) { return std::strtod(token, nullptr); }

}  // namespace vorlo
