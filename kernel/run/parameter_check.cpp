// The table of names the kernel reads, the application's table beside it,
// and the start-up check of the parameter database against both.
#include "kernel/run/parameter_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/base/memory.h"
#include "kernel/programs/function_sets.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/text_format.h"

namespace vorlo {

namespace {

// Every name the kernel reads, by subsystem.
const parameter_name kernel_names[] = {
    // run control
    {"max_generations", name_required},
    {"checkpoint.interval", 0},
    {"checkpoint.filename", 0},
    {"checkpoint.compress", 0},
    {"random_seed", 0},
    {"eval.threads", 0},
    // output and reports
    {"output.basename", 0},
    {"output.detail", 0},
    {"output.stt_interval", 0},
    {"output.bestn", 0},
    {"output.digits", 0},
    {"output.progress", 0},
    // populations and initial trees
    {"pop_size", name_required},
    {"multiple.subpops", 0},
    {"init.method", 0},
    {"init.depth", 0},
    {"init.tree[N].method", 0},
    {"init.tree[N].depth", 0},
    {"init.random_attempts", 0},
    {"init.ignore_limits", 0},
    {"tree-replace[N]", 0},
    // tree limits
    {"max_nodes", 0},
    {"max_depth", 0},
    {"tree[N].max_nodes", 0},
    {"tree[N].max_depth", 0},
    // breeding and selection
    {"probabilistic_operators", 0},
    {"breed_phases", name_per_subpop | name_required},
    {"breed[N].operator", name_per_subpop | name_required},
    {"breed[N].rate", name_per_subpop | name_required},
    {"boltzman_hi", 0},
    {"boltzman_low", 0},
    {"boltzman_step", 0},
    // subpopulations and migration
    {"multiple.exch_gen", 0},
    {"multiple.exchanges", 0},
    {"exch[N].to", 0},
    {"exch[N].toselect", 0},
    {"exch[N].count", 0},
    {"exch[N].from", 0},
    {"exch[N].fromselect", 0},
    {"exch[N].from.tree[N]", 0},
    {"exch[N].fromselect.tree[N]", 0},
};

constexpr int kernel_name_count = sizeof kernel_names / sizeof kernel_names[0];

constexpr char symbol_prefix[] = "__define:";
constexpr char switch_prefix[] = "app.use_";
constexpr char number_mark[] = "[N]";

// Names closer than this to a declared one are taken for a misspelling.
constexpr int hint_distance = 2;

const parameter_name* application_names(int& count) {
  count = 0;
  const parameter_name* names = application().parameter_names(&count);
  if (names == nullptr) count = 0;
  return names;
}

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Length of a "[digits]" group at the start of `text`, or 0.
std::size_t number_group(const char* text) {
  if (text[0] != '[' || !std::isdigit(static_cast<unsigned char>(text[1]))) return 0;
  std::size_t length = 1;
  while (std::isdigit(static_cast<unsigned char>(text[length]))) ++length;
  return text[length] == ']' ? length + 1 : 0;
}

// Length of a leading "subpop[digits]." prefix, or 0.
std::size_t subpop_prefix(const char* name) {
  if (!starts_with(name, "subpop")) return 0;
  std::size_t group = number_group(name + 6);
  return group > 0 && name[6 + group] == '.' ? 6 + group + 1 : 0;
}

// The name with every "[digits]" group written as "[N]", the form of the
// patterns; the groups themselves go to `numbers`, in order.
string pattern_form(const char* name, vector<string>& numbers) {
  string form;
  for (const char* c = name; *c != '\0';) {
    if (std::size_t group = number_group(c)) {
      numbers.emplace_back(c, group);
      form += number_mark;
      c += group;
    } else {
      form += *c++;
    }
  }
  return form;
}

// The pattern with its "[N]" marks filled from `numbers` in order, for a
// hint that names the user's own numbers.
string filled_pattern(const char* pattern, const vector<string>& numbers) {
  string text;
  std::size_t next = 0;
  for (const char* c = pattern; *c != '\0';) {
    if (starts_with(c, number_mark) && next < numbers.size()) {
      text += numbers[next++];
      c += sizeof number_mark - 1;
    } else {
      text += *c++;
    }
  }
  return text;
}

// The declared names as a whole: the kernel's table, then the
// application's, then the switches of the primitives offered.
struct name_tables {
  const parameter_name* application;
  int application_count;
  // The primitives the application offered, when a layout has been built:
  // their "app.use_NAME" switches are read too.
  const vector<string>* offered = nullptr;

  name_tables() { application = application_names(application_count); }
  explicit name_tables(const program_layout& layout) : name_tables() {
    offered = &layout.offered_names;
  }

  int count() const { return kernel_name_count + application_count; }
  const parameter_name& at(int i) const {
    return i < kernel_name_count ? kernel_names[i] : application[i - kernel_name_count];
  }
};

bool is_offered_switch(const name_tables& names, const char* name) {
  if (names.offered == nullptr || !starts_with(name, switch_prefix)) return false;
  const char* primitive = name + sizeof switch_prefix - 1;
  for (const string& offered : *names.offered)
    if (offered == primitive) return true;
  return false;
}

bool is_declared(const name_tables& names, const char* name) {
  if (is_offered_switch(names, name)) return true;
  vector<string> numbers;
  const string whole = pattern_form(name, numbers);
  const std::size_t prefix = subpop_prefix(name);
  const string unprefixed = prefix > 0 ? pattern_form(name + prefix, numbers) : string();
  for (int i = 0; i < names.count(); ++i) {
    const parameter_name& declared = names.at(i);
    if (whole == declared.pattern) return true;
    if (prefix > 0 && (declared.flags & name_per_subpop) && unprefixed == declared.pattern)
      return true;
  }
  return false;
}

// The declared name nearest to `name` (with its numbers and subpopulation
// prefix), or empty when none is within the hint distance.
string nearest_name(const name_tables& names, const char* name) {
  string best;
  int best_distance = hint_distance + 1;
  auto consider = [&](const string& candidate, const string& form) {
    int distance = edit_distance(name, form.c_str());
    if (distance < best_distance && distance < static_cast<int>(std::strlen(name))) {
      best_distance = distance;
      best = candidate;
    }
  };
  if (names.offered != nullptr) {
    for (const string& offered : *names.offered) {
      string candidate = string(switch_prefix) + offered;
      consider(candidate, candidate);
    }
  }
  const std::size_t prefix = subpop_prefix(name);
  vector<string> numbers;
  pattern_form(name + prefix, numbers);
  for (int i = 0; i < names.count(); ++i) {
    const parameter_name& declared = names.at(i);
    string candidate = filled_pattern(declared.pattern, numbers);
    if (prefix > 0 && (declared.flags & name_per_subpop)) candidate.insert(0, name, prefix);
    consider(candidate, candidate);
  }
  return best;
}

void warn_unknown(const name_tables& names, const parameter& entry) {
  const string hint = nearest_name(names, entry.name);
  const string where =
      entry.source != nullptr ? string(" (in \"") + entry.source + "\")" : string();
  if (hint.empty()) {
    signal_error(msg_warning, "unknown parameter \"%s\"%s is ignored.", entry.name, where.c_str());
  } else {
    signal_error(msg_warning, "unknown parameter \"%s\"%s is ignored; did you mean \"%s\"?",
                 entry.name, where.c_str(), hint.c_str());
  }
}

// The required settings, gathered before any of them is reported.
class required_check {
 public:
  explicit required_check(const name_tables& names) : names_(names) {}

  void run() {
    for (int i = 0; i < names_.count(); ++i) {
      const parameter_name& declared = names_.at(i);
      if (!(declared.flags & name_required) ||
          std::strstr(declared.pattern, number_mark) != nullptr)
        continue;
      if (declared.flags & name_per_subpop)
        require_per_subpop(declared.pattern);
      else
        require(declared.pattern);
    }
    if (subpop_count() > 1) require("multiple.exch_gen");
    require_breed_phases();
  }

  // Reports what is missing; ends the run when something that no later check
  // would report along with its neighbours is missing. Missing phase settings
  // alone are left to the breeding table, which lists them among the table's
  // other problems.
  void report() const {
    if (ends_run_ == 0) return;
    for (const string& name : missing_)
      signal_error(msg_error, "no value specified for \"%s\".", name.c_str());
    fatal_error("%d required setting(s) missing; vorlo --help lists them.",
                static_cast<int>(missing_.size()));
  }

 private:
  static int subpop_count() {
    const char* text = get_parameter("multiple.subpops");
    return text == nullptr ? 1 : std::max(1, text_to_int(text));
  }

  static string subpop_name(int k, const char* name) { return format_subpop(k) + name; }

  static string format_subpop(int k) { return format_text("subpop[%d].", k); }

  void require(const char* name) {
    if (get_parameter(name) != nullptr) return;
    missing_.emplace_back(name);
    ++ends_run_;
  }

  // Present plainly, or with the prefix of every subpopulation; reported
  // plainly when no subpopulation has it.
  void require_per_subpop(const char* name) {
    if (get_parameter(name) != nullptr) return;
    const int count = subpop_count();
    if (count > max_checked_subpops) {
      // Not every one of so many can have a setting of its own.
      missing_.emplace_back(name);
      ++ends_run_;
      return;
    }
    vector<string> lacking;
    for (int k = 1; k <= count; ++k)
      if (get_parameter(subpop_name(k, name).c_str()) == nullptr)
        lacking.push_back(subpop_name(k, name));
    if (lacking.empty()) return;
    if (static_cast<int>(lacking.size()) == count) lacking.assign(1, string(name));
    for (string& n : lacking) missing_.push_back(std::move(n));
    ++ends_run_;
  }

  // The operator and rate of every phase of every subpopulation whose phase
  // count is known. Counts of phases or subpopulations beyond any real run
  // are left to the checks that refuse them later.
  void require_breed_phases() {
    const int count = subpop_count();
    if (count > max_checked_subpops) return;
    for (int k = 1; k <= count; ++k) {
      const string prefix = count > 1 ? format_subpop(k) : string();
      const char* phases_text = setting_for(k, "breed_phases");
      const int phases = phases_text == nullptr ? 0 : text_to_int(phases_text);
      if (phases > max_checked_phases) continue;
      for (int n = 1; n <= phases; ++n) {
        for (const char* key : {"operator", "rate"}) {
          const string name = format_text("breed[%d].%s", n, key);
          if (setting_for(k, name.c_str()) == nullptr) missing_.push_back(prefix + name);
        }
      }
    }
  }

  static const char* setting_for(int k, const char* name) {
    const char* value = get_parameter(subpop_name(k, name).c_str());
    return value != nullptr ? value : get_parameter(name);
  }

  static constexpr int max_checked_phases = 1000;
  static constexpr int max_checked_subpops = 1000;

  const name_tables& names_;
  vector<string> missing_;
  int ends_run_ = 0;
};

}  // namespace

int edit_distance(const char* a, const char* b) {
  const std::size_t n = std::strlen(b);
  vector<int> row(n + 1);
  for (std::size_t j = 0; j <= n; ++j) row[j] = static_cast<int>(j);
  for (const char* c = a; *c != '\0'; ++c) {
    int diagonal = row[0];
    row[0] += 1;
    for (std::size_t j = 1; j <= n; ++j) {
      const int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (*c == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[n];
}

int declared_name_count() { return name_tables().count(); }

// Not kept from one call to the next: each run may bring another application.
const parameter_name& declared_name(int index) { return name_tables().at(index); }

void check_parameters(const program_layout& layout) {
  const name_tables names(layout);
  for (int i = 0; i < parameter_count(); ++i) {
    const parameter& entry = parameter_at(i);
    if (starts_with(entry.name, symbol_prefix) || is_declared(names, entry.name)) continue;
    warn_unknown(names, entry);
  }
  required_check check(names);
  check.run();
  check.report();
}

}  // namespace vorlo
