// Building, printing and freeing the exchange plan.
//
// The plan is read from the "multiple.exchanges" and "exch[%d]." parameters
// once at start-up. Every problem of every exchange is reported and counted
// before one fatal error ends the run, so the user sees them all at once.
// Per-tree "as_" links are resolved here to the tree that actually has a
// source, so that migration only ever follows one step.
#include <cstdio>
#include <cstring>
#include <new>

#include "kernel/base/memory.h"
#include "kernel/exchange/exchange.h"
#include "kernel/selection/selection.h"
#include "kernel/services/error_tally.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/text_format.h"

namespace vorlo {
namespace {

constexpr int plan_detail = 30;

// A parameter name formatted with its exchange (and tree) number.
using parameter_key = string;

template <class T>
T* new_array(int count, T initial) {
  T* array = static_cast<T*>(mem_alloc(sizeof(T) * static_cast<std::size_t>(count)));
  for (int i = 0; i < count; ++i) ::new (&array[i]) T(initial);
  return array;
}

// Reads one exchange's parameters into its record, counting every problem.
class exchange_reader {
 public:
  exchange_reader(int number, int subpop_count, int tree_count, exchange& target)
      : n_(number), subpops_(subpop_count), trees_(tree_count), e_(target) {}

  int read() {
    read_destination();
    read_destination_method();
    read_count();
    const parameter_key from = format_text("exch[%d].from", n_);
    if (const char* value = get_parameter(from.c_str()))
      read_whole_source(from, value);
    else
      read_tree_sources();
    return errors_.count();
  }

 private:
  void must_be_set(const parameter_key& key) { errors_.report("\"%s\" must be set.", key.c_str()); }
  void out_of_range(const parameter_key& key) {
    errors_.report("\"%s\" is out of range.", key.c_str());
  }

  const char* required(const parameter_key& key) {
    const char* value = get_parameter(key.c_str());
    if (value == nullptr) must_be_set(key);
    return value;
  }

  // The subpopulation numbered from 1 in `value`, counted from 0; -1 when it
  // does not exist (not reported here).
  int subpop_number(const char* value) const {
    const int number = text_to_int(value);
    return number >= 1 && number <= subpops_ ? number - 1 : -1;
  }

  int source_subpop(const parameter_key& key, const char* value) {
    int number = subpop_number(value);
    if (number < 0) out_of_range(key);
    return number;
  }

  // A known method whose options are checked now, so that their problems
  // are listed with the others instead of ending the run at the first
  // exchange.
  const char* known_method(const parameter_key& key, const char* method) {
    if (!is_selection_method(method))
      errors_.report("\"%s\": \"%s\" is not a selection method.", key.c_str(), method);
    else
      errors_.add(check_selection_options(method, key.c_str()));
    return method;
  }

  void read_destination() {
    const parameter_key key = format_text("exch[%d].to", n_);
    const char* value = required(key);
    if (value == nullptr) return;
    e_.to = subpop_number(value);
    // Unlike the other range messages, this one carries a line break of its own.
    if (e_.to < 0) errors_.report("\"%s\" is out of range.\n", key.c_str());
  }

  void read_destination_method() {
    const parameter_key key = format_text("exch[%d].toselect", n_);
    if (const char* value = required(key)) e_.to_select = known_method(key, value);
  }

  void read_count() {
    const parameter_key key = format_text("exch[%d].count", n_);
    const char* value = required(key);
    if (value == nullptr) return;
    const int count = text_to_int(value);
    if (count < 0)
      errors_.report("\"%s\" must be nonnegative.", key.c_str());
    else
      e_.replace_count = count;
  }

  void read_whole_source(const parameter_key& key, const char* value) {
    e_.from = source_subpop(key, value);
    e_.from_select = new_array<const char*>(1, nullptr);
    const parameter_key method_key = format_text("exch[%d].fromselect", n_);
    if (const char* method = required(method_key))
      e_.from_select[0] = known_method(method_key, method);
  }

  void read_tree_sources() {
    e_.from = -1;
    e_.from_tree = new_array(trees_, -1);
    e_.tree_link = new_array(trees_, -1);
    e_.from_select = new_array<const char*>(trees_, nullptr);
    const char* default_method = get_parameter(format_text("exch[%d].fromselect", n_).c_str());
    for (int t = 0; t < trees_; ++t) read_tree_source(t, default_method);
    resolve_links();
  }

  void read_tree_source(int t, const char* default_method) {
    const parameter_key source_key = format_text("exch[%d].from.tree[%d]", n_, t);
    const parameter_key method_key = format_text("exch[%d].fromselect.tree[%d]", n_, t);
    const char* source = get_parameter(source_key.c_str());
    const char* method = get_parameter(method_key.c_str());
    if (source == nullptr && method == nullptr) return;
    if (source == nullptr) {
      read_tree_link(t, method_key, method);
      return;
    }
    e_.from_tree[t] = source_subpop(source_key, source);
    if (method != nullptr)
      e_.from_select[t] = known_method(method_key, method);
    else if (default_method != nullptr)
      e_.from_select[t] = known_method(source_key, default_method);
    else
      must_be_set(method_key);
  }

  void read_tree_link(int t, const parameter_key& key, const char* method) {
    if (std::strncmp(method, "as_", 3) != 0) {
      errors_.report("\"%s\" must be \"as_#\".", key.c_str());
      return;
    }
    const int linked = text_to_int(method + 3);
    if (linked < 0 || linked >= trees_)
      out_of_range(key);
    else
      e_.tree_link[t] = linked;
  }

  // Replaces each link by the last tree of its chain, or by -1 when that tree
  // has no source (a tree tied to a tree that stays as it is stays too). A
  // chain longer than the number of trees has entered a cycle, whether or not
  // the cycle holds the tree being resolved.
  void resolve_links() {
    for (int t = 0; t < trees_; ++t) {
      if (e_.tree_link[t] == -1) continue;
      int last = t;
      int steps = 0;
      bool circular = false;
      while (e_.tree_link[last] != -1 && !circular) {
        last = e_.tree_link[last];
        circular = last == t || ++steps > trees_;
      }
      if (circular) {
        errors_.report("Circular reference resolving \"exch[%d].fromselect.tree[%d]\".", n_, t);
        return;
      }
      e_.tree_link[t] = e_.from_tree[last] == -1 ? -1 : last;
    }
  }

  int n_;
  int subpops_;
  int trees_;
  exchange& e_;
  error_tally errors_;
};

void print_tree_sources(const exchange& e, int tree_count) {
  for (int t = 0; t < tree_count; ++t) {
    if (e.tree_link[t] != -1)
      write_message(out_sys, plan_detail, "        tree %d: from same individual as tree %d\n", t,
                    e.tree_link[t]);
    else if (e.from_tree[t] == -1)
      write_message(out_sys, plan_detail, "        tree %d: leaving original tree\n", t);
    else
      write_message(out_sys, plan_detail, "        tree %d: from subpop %d (selected by %s)\n", t,
                    e.from_tree[t] + 1, e.from_select[t]);
  }
}

void print_plan(const exchange_plan& plan, int tree_count) {
  write_message(out_sys, plan_detail, "    %d exchange(s) total.\n", plan.exchange_count);
  for (int i = 0; i < plan.exchange_count; ++i) {
    const exchange& e = plan.exchanges[i];
    write_message(out_sys, plan_detail, "    exchange %d:\n", i + 1);
    write_message(out_sys, plan_detail,
                  "        replace %d individual(s) in subpop %d (selected by %s)\n",
                  e.replace_count, e.to + 1, e.to_select);
    if (e.from >= 0)
      write_message(out_sys, plan_detail,
                    "        with individual(s) from subpop %d (selected by %s)\n", e.from + 1,
                    e.from_select[0]);
    else
      print_tree_sources(e, tree_count);
  }
}

}  // namespace

void build_exchange_plan(exchange_plan& plan, int subpop_count, int tree_count) {
  plan.exchanges = nullptr;
  if (subpop_count <= 1) {
    plan.exchange_count = -1;
    return;
  }
  write_message(out_sys, plan_detail, "building subpopulation exchange topology:\n");
  plan.exchange_count = 0;
  const char* count_text = get_parameter("multiple.exchanges");
  if (count_text == nullptr) return;
  const int count = text_to_int(count_text);
  if (count < 0) fatal_error("\"exchanges\" must be nonnegative.");

  plan.exchange_count = count;
  if (count > 0) plan.exchanges = new_array(count, exchange{});
  int errors = 0;
  for (int i = 0; i < count; ++i)
    errors += exchange_reader(i + 1, subpop_count, tree_count, plan.exchanges[i]).read();
  if (errors > 0) fatal_error("Errors occurred while building topology.  Aborting.");
  print_plan(plan, tree_count);
}

void free_exchange_plan(exchange_plan& plan) {
  if (plan.exchanges == nullptr) return;
  for (int i = 0; i < plan.exchange_count; ++i) {
    exchange& e = plan.exchanges[i];
    mem_free(e.from_tree);
    mem_free(e.tree_link);
    mem_free(e.from_select);
  }
  mem_free(plan.exchanges);
  plan = exchange_plan{};
}

}  // namespace vorlo
