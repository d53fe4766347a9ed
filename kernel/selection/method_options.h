// Reading the options of a selection method from its method text, such as
// "tournament,size=7": token 0 is the method's own name, the tokens after it
// are name/value pairs.
//
// A method text is read twice. At start-up, where the breeding tables and the
// exchange plan are built, each problem is a counted error that names the
// setting holding the text, so that every problem is listed before the run
// ends. When a selector is made the text has passed that check; a problem
// found then (a text that was never checked) ends the run at once.
#pragma once

#include "kernel/services/error_tally.h"
#include "kernel/services/text_format.h"

namespace vorlo {

// Where the problems found in a method text go.
class option_problems {
 public:
  // Each problem ends the run.
  option_problems() = default;
  // Each problem is an error beginning with "\"<parameter>\": ", counted
  // (without a parameter, each ends the run).
  explicit option_problems(const char* parameter)
      : ends_run_(parameter == nullptr),
        errors_(parameter != nullptr ? format_text("\"%s\": ", parameter) : string()) {}

  void report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int count() const { return errors_.count(); }

 private:
  bool ends_run_ = true;
  error_tally errors_;
};

// The tokens of a method text, released when this goes out of scope. A text
// that cannot be split is a problem naming the method and the text, and is
// read as having no options.
class method_option_tokens {
 public:
  method_option_tokens(const char* method_name, const char* text, option_problems& problems);
  ~method_option_tokens();
  method_option_tokens(const method_option_tokens&) = delete;
  method_option_tokens& operator=(const method_option_tokens&) = delete;

  int count() const { return count_; }
  const char* operator[](int i) const { return tokens_[i]; }

 private:
  int count_ = 0;
  char** tokens_ = nullptr;
};

// Hands every name/value pair after the method name to take(name, value),
// which returns false for a name that is not one of the method's options. An
// unknown name, or a name with no value after it, is the problem "unknown
// <method> option \"<name>\".".
template <class Take>
void read_method_options(const char* method_name, const char* text, option_problems& problems,
                         Take take) {
  method_option_tokens tokens(method_name, text, problems);
  for (int i = 1; i < tokens.count(); i += 2) {
    if (i + 1 >= tokens.count() || !take(tokens[i], tokens[i + 1])) {
      problems.report("unknown %s option \"%s\".", method_name, tokens[i]);
    }
  }
}

// The check of one method's options at start-up: `read(options, problems)`
// reads them as the method does when it makes a selector; returns the number
// of problems, each reported as an error naming `parameter`.
template <class Read>
int count_option_problems(const char* options, const char* parameter, Read read) {
  option_problems problems(parameter);
  read(options, problems);
  return problems.count();
}

// The leading decimal number of a token (0 if there is none).
double leading_double(const char* token);

}  // namespace vorlo
