// Option reading shared by the breeding operators.
#include "kernel/breeding/operator_options.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/programs/function_sets.h"
#include "kernel/selection/selection.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/text_codec.h"

namespace vorlo {

// The operator name goes into errors_ before the body runs, so a split failure reported here
// already carries the "<op>: " prefix.
option_reader::option_reader(const char* operator_name, const char* text, const char* parameter)
    : parameter_(parameter), errors_(string(operator_name) + ": ") {
  count_ = split_options(text == nullptr ? "" : text, &tokens_);
  // A negative count means the text could not be split. Resetting it to 0 makes done() true at
  // once, so no token is read, and the destructor then frees with a count of 0.
  if (count_ < 0) {
    count_ = 0;
    error("malformed option text \"%s\".", text);
  }
}

option_reader::~option_reader() { free_options(count_, &tokens_); }

// Reads the current token, so done() must be false. An option name that is the last token does not
// match and ends up in reject_unknown().
bool option_reader::at(const char* option) const {
  return std::strcmp(name(), option) == 0 && has_value();
}

// Since only the name goes, its value is read as a name next: tokens foo, 3, internal, 0.5 give
// errors for foo and for 3, then internal is read normally.
void option_reader::reject_unknown() {
  error("unknown option \"%s\".", name());
  consume_name();
}

// The problems found are added as a number to the tally, so errors() covers them too.
void option_reader::check_method_options(const char* method_text) {
  errors_.add(check_selection_options(method_text, parameter_));
}

void option_reader::error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  errors_.vreport(format, args);
  va_end(args);
}

namespace {

// A whole decimal number (optional sign, digits, nothing else) that fits an int.
bool read_whole_number(const char* text, int* result) {
  const char* end = nullptr;
  int value = 0;
  // The end check turns down text such as "3x"; on failure the caller's value stays untouched.
  if (!read_leading_int(text, required_decimal, &value, &end) || *end != '\0') return false;
  *result = value;
  return true;
}

// A number that is the whole text; weights must be finite.
bool read_exact_number(const char* text, double* result) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  // Rejects text with no number, text after the number, and the infinities and NaN that strtod
  // accepts.
  if (end == text || *end != '\0' || !std::isfinite(value)) return false;
  *result = value;
  return true;
}

void read_keep_trying(option_reader& reader, point_options& options) {
  int setting = parse_boolean(reader.value());
  if (setting < 0)
    reader.error("\"%s\" is not a valid setting for \"keep_trying\".", reader.value());
  else
    options.keep_trying = setting;
}

void read_num_times(option_reader& reader, point_options& options) {
  int times = 0;
  if (!read_whole_number(reader.value(), &times) || times < 0)
    reader.error("\"%s\" is not a valid setting for \"num_times\".", reader.value());
  else
    options.num_times = times;
}

// "internal" or "external": the leading numeric part of the value.
void read_point_weight(option_reader& reader, const char* option, double* weight, bool* given) {
  // No end pointer is taken, so "0.7abc" reads as 0.7.
  double value = std::strtod(reader.value(), nullptr);
  *given = true;
  // The negated comparison below also catches NaN, for which value >= 0.0 is false.
  if (std::isinf(value))
    reader.error("\"%s\" is not a number.", reader.value());
  else if (!(value >= 0.0))
    reader.error("\"%s\" must be nonnegative.", option);
  else
    *weight = value;
}

// One tree weight given as `text`; reported (and left unchanged) if it is
// not a nonnegative number.
void read_tree_weight(option_reader& reader, const char* text, double* weight) {
  double value = 0.0;
  if (!read_exact_number(text, &value))
    reader.error("\"%s\" is not a number.", text);
  else if (value < 0.0)
    reader.error("tree weight \"%s\" must be nonnegative.", text);
  else
    *weight = value;
}

// The number of trees the options weigh.
int weighed_trees(const point_options& options) {
  return static_cast<int>(options.tree_weights.size());
}

// "tree=(w0, w1, ...)": one weight per tree.
void read_tree_group(option_reader& reader, point_options& options) {
  char** fields = nullptr;
  int count = split_options(reader.value(), &fields);
  // The count must match before the loop, which uses t to index both arrays.
  if (count != weighed_trees(options)) {
    reader.error("wrong number of tree fields: \"%s\".", reader.value());
  } else {
    for (int t = 0; t < count; ++t) read_tree_weight(reader, fields[t], &options.tree_weights[t]);
  }
  if (fields != nullptr) free_options(count, &fields);
}

// "tree<n>=w". Returns false when the name is not "tree" followed by a number.
bool read_numbered_tree(option_reader& reader, point_options& options) {
  // The caller has matched the four letters of "tree", so this points at the digits, or at the
  // terminator for a bare "tree".
  const char* number = reader.name() + 4;
  const char* end = nullptr;
  std::int64_t t = 0;
  const decimal_status status =
      read_decimal(number, required_decimal, INT64_MIN, INT64_MAX, &t, &end);
  // Nothing is consumed here; false passes the token on until read_options rejects it as unknown.
  if (status == decimal_status::no_digits || !reader.has_value()) return false;
  if (*end != '\0') {
    reader.error("unknown option \"%s\".", reader.name());
    reader.consume_pair();
  } else if (status == decimal_status::out_of_range || t < 0 || t >= weighed_trees(options)) {
    reader.error("\"%s\" is out of range.", reader.name());
    reader.consume_name();
  } else {
    // t has been checked against the number of weights, so the index is valid.
    read_tree_weight(reader, reader.value(), &options.tree_weights[t]);
    reader.consume_pair();
  }
  return true;
}

}  // namespace

// Must run before any option is read: the size set here is the tree count that the readers check
// against. Zero weights stand until an option replaces them.
void init_point_options(point_options& options, const program_layout& layout) {
  options = point_options{};
  options.tree_weights.assign(layout.tree_count, 0.0);
}

bool read_point_option(option_reader& reader, point_options& options) {
  if (reader.at("keep_trying")) {
    read_keep_trying(reader, options);
  } else if (reader.at("num_times")) {
    read_num_times(reader, options);
  } else if (reader.at("internal")) {
    read_point_weight(reader, "internal", &options.internal, &options.internal_given);
  } else if (reader.at("external")) {
    read_point_weight(reader, "external", &options.external, &options.external_given);
  } else if (reader.at("tree")) {
    read_tree_group(reader, options);
  } else if (std::strncmp(reader.name(), "tree", 4) == 0) {
    // Returns directly because read_numbered_tree does its own consuming; reaching consume_pair()
    // below would skip two more tokens.
    return read_numbered_tree(reader, options);
  } else {
    return false;
  }
  reader.consume_pair();
  return true;
}

double finish_point_options(point_options& options) {
  if (options.internal_given && !options.external_given) options.external = 0.0;
  if (options.external_given && !options.internal_given) options.internal = 0.0;
  double total = 0.0;
  for (double weight : options.tree_weights) total += weight;
  // Accepted weights are nonnegative, so the sum is 0 only if each one is. With three trees and no
  // weights given, all become 1 and the total is 3; giving only tree 1 a weight of 2 leaves the
  // others at 0, never drawn.
  if (total == 0.0) {
    options.tree_weights.assign(options.tree_weights.size(), 1.0);
    total = static_cast<double>(options.tree_weights.size());
  }
  return total;
}

void read_method_text(option_reader& reader, const char* value, string& text) {
  if (!is_selection_method(value))
    reader.error("\"%s\" is not a known selection method.", value);
  else
    reader.check_method_options(value);
  text = value;
}

}  // namespace vorlo
