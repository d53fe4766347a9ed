// Counted errors (see error_tally.h).
#include "kernel/services/error_tally.h"

#include "kernel/services/output.h"
#include "kernel/services/text_format.h"

namespace vorlo {

void error_tally::report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vreport(format, args);
  va_end(args);
}

void error_tally::vreport(const char* format, va_list args) {
  // The message is formatted on its own and then passed as an argument to "%s%s", so a percent
  // sign in it or in the prefix is printed literally.
  const string message = vformat(format, args);
  signal_error(msg_error, "%s%s", prefix_.c_str(), message.c_str());
  count_ += 1;
}

}  // namespace vorlo
