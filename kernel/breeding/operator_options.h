// Reading the option texts of the breeding operators.
//
// An operator's options are split with split_options and read from token 0
// as name/value pairs. A token that is not one of the operator's option names
// (or a name with nothing after it) is reported as "<op>: unknown option" and
// only that token is consumed, so the next token is read as a name. Every
// problem is an error counted in the reader; reading always goes on to the
// end. The options crossover and mutation share ("keep_trying", "num_times",
// "internal", "external", "tree", "tree<n>") and the selection-method texts
// of all three operators are read here, with the operator's name as the
// prefix of every message.
#pragma once

#include "kernel/base/memory.h"
#include "kernel/breeding/breeding.h"
#include "kernel/selection/selection.h"
#include "kernel/services/error_tally.h"

namespace vorlo {

class option_reader {
 public:
  // Splits `text` (null counts as empty), the value of the setting
  // `parameter`. A text that cannot be split is a counted error naming the
  // text, and is read as having no options.
  option_reader(const char* operator_name, const char* text, const char* parameter);
  ~option_reader();
  option_reader(const option_reader&) = delete;
  option_reader& operator=(const option_reader&) = delete;

  bool done() const { return position_ >= count_; }
  const char* name() const { return tokens_[position_]; }
  bool has_value() const { return position_ + 1 < count_; }
  const char* value() const { return tokens_[position_ + 1]; }
  // True (without consuming anything) when the current token is `option`
  // and a value follows it.
  bool at(const char* option) const;

  void consume_name() { position_ += 1; }
  void consume_pair() { position_ += 2; }

  // Reports the current token as an unknown option and consumes it.
  void reject_unknown();
  // Reports "<operator>: " + the formatted message as a counted error.
  void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int errors() const { return errors_.count(); }

  // Checks the options of a selection-method text read from the options
  // (see check_selection_options), counting its problems.
  void check_method_options(const char* method_text);

 private:
  const char* parameter_;
  char** tokens_ = nullptr;
  int count_ = 0;
  int position_ = 0;
  error_tally errors_;
};

// Gives `phase` a new Context for trees of `layout` (kept in its `layout`)
// and the operator's operations; the context is released through
// free_context.
template <class Context>
Context* install_operator(breed_phase* phase, const program_layout& layout,
                          void (*start)(population*, void*, selection_state&), void (*end)(void*),
                          void (*operate)(population*, population*, void*, program_storage&)) {
  auto* context = mem_new<Context>();
  context->layout = &layout;
  phase->context = context;
  phase->start = start;
  phase->end = end;
  phase->operate = operate;
  phase->free_context = [](void* c) { mem_delete(static_cast<Context*>(c)); };
  return context;
}

// The start and end operations of an operator whose Context picks every
// parent with one selector (its `selector`), made from its `select_text` for
// each generation's old population.
template <class Context>
void start_parent_selector(population* old_pop, void* context, selection_state& selection) {
  Context& c = *static_cast<Context*>(context);
  c.selector = create_selector(c.select_text.c_str(), old_pop, selection);
}
template <class Context>
void end_parent_selector(void* context) {
  Context& c = *static_cast<Context*>(context);
  end_selector(c.selector);
  c.selector = nullptr;
}

// Settings shared by crossover and mutation: the retry rule, the weights of
// function and terminal points, and one weight per tree.
struct point_options {
  int keep_trying = 0;
  int num_times = 0;  // greatest number of attempts; 0: until they pass (capped, see may_retry)
  double internal = 0.9;
  double external = 0.1;
  bool internal_given = false;
  bool external_given = false;
  vector<double> tree_weights;  // one per tree of the layout
};

// Prepares `options` with the defaults for the trees of `layout`.
void init_point_options(point_options& options, const program_layout& layout);

// Reads the option at the reader's position if it is one of the shared ones
// (consuming it, reporting its problems) and returns true; false otherwise.
bool read_point_option(option_reader& reader, point_options& options);

// After the last option: "internal" alone makes external 0 and vice versa;
// weights that sum to 0 all become 1. Returns the sum of the tree weights.
double finish_point_options(point_options& options);

// Stores a selection-method text, reporting it when no such method exists
// (the text is stored all the same) and checking the method's options.
void read_method_text(option_reader& reader, const char* value, string& text);

// Reads the options to the end. Names of the shared point options are read
// into `shared` when it is given; `own_option(name, value)` reads the
// operator's own options and returns false for a name it does not know,
// which is then reported as unknown.
template <class Handler>
void read_options(option_reader& reader, point_options* shared, Handler own_option) {
  while (!reader.done()) {
    if (shared != nullptr && read_point_option(reader, *shared)) continue;
    if (reader.has_value() && own_option(reader.name(), reader.value()))
      reader.consume_pair();
    else
      reader.reject_unknown();
  }
}

}  // namespace vorlo
