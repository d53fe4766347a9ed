// Building and freeing the breeding tables, and the table of operators. The
// breeding parameters are read here, while the tables are built, and nowhere
// else.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kernel/base/memory.h"
#include "kernel/breeding/breeding.h"
#include "kernel/breeding/crossover.h"
#include "kernel/breeding/mutation.h"
#include "kernel/breeding/reproduction.h"
#include "kernel/services/error_tally.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/text_format.h"

namespace vorlo {

// Turns the breeding parameters into tables of phases, one table per subpopulation. Each phase's
// operator setting is split into a name, looked up in this array, and option text, which the
// operator's own parser reads into the phase; the rate is read after that. Missing values and
// option errors are tallied across all phases of a table before the run is ended, while an unknown
// operator or a negative rate ends it at once.
const breed_operator breed_operators[] = {
    {"crossover", parse_crossover},
    {"reproduction", parse_reproduction},
    {"mutation", parse_mutation},
    {nullptr, nullptr},
};

namespace {

// A breeding parameter found under `name`, the full name it was found under.
struct found_parameter {
  const char* value = nullptr;
  string name;
};

// A setting for one subpopulation overrides the shared one: with prefix "subpop[2]." and name
// "breed_phases", "subpop[2].breed_phases" is tried before "breed_phases". If neither exists,
// value is null and name holds the bare name.
found_parameter find_breed_parameter(const char* prefix, const string& name) {
  found_parameter found;
  found.name = prefix;
  found.name += name;
  found.value = get_parameter(found.name.c_str());
  if (found.value == nullptr) {
    found.name = name;
    found.value = get_parameter(found.name.c_str());
  }
  return found;
}

struct breed_table_deleter {
  void operator()(breed_table* table) const { free_breed_table(table); }
};

breed_table* allocate_breed_table(const program_layout& layout, int phase_count) {
  auto* table = mem_new<breed_table>();
  table->layout = &layout;
  table->phase_count = phase_count;
  // mem_alloc returns raw bytes, so the phases are constructed in place next. Their null
  // operations let free_breed_table work on a table whose phases have only partly been read.
  table->phases = static_cast<breed_phase*>(mem_alloc(sizeof(breed_phase) * phase_count));
  std::uninitialized_value_construct_n(table->phases, phase_count);
  return table;
}

// Start-up stores "probabilistic_operators" as "0" or "1"; on by default.
bool probabilistic_operators() {
  const char* value = get_parameter("probabilistic_operators");
  return value == nullptr || text_to_int(value) != 0;
}

const breed_operator* find_breed_operator(const string& name) {
  // The entry with the null name stops the scan, so it must stay last in breed_operators.
  for (const breed_operator* op = breed_operators; op->name != nullptr; ++op)
    if (name == op->name) return op;
  return nullptr;
}

// Reads "breed[k].operator" into phase k, counting the errors reported in
// `errors`; false when the phase names no operator.
bool read_phase_operator(const char* prefix, int k, const program_layout& layout,
                         breed_phase& phase, error_tally& errors) {
  found_parameter found = find_breed_parameter(prefix, format_text("breed[%d].operator", k));
  if (found.value == nullptr) {
    errors.report("no value specifed for \"%sbreed[%d].operator\".", prefix, k);
    return false;
  }
  // The name runs to the first comma or newline; the options follow it.
  const char* value = found.value;
  // For "crossover, abc" head is 9 and the options start at the space after the comma. With no
  // separator, value[head] is the terminating zero and stepping past it would leave the text,
  // hence the empty options.
  std::size_t head = std::strcspn(value, ",\n");
  const char* options = value[head] == '\0' ? "" : value + head + 1;
  string name;
  // Whitespace is dropped wherever it stands in the name. The cast is needed because isspace is
  // undefined for negative char values.
  for (std::size_t i = 0; i < head; ++i)
    if (!std::isspace(static_cast<unsigned char>(value[i]))) name += value[i];

  const breed_operator* op = find_breed_operator(name);
  if (op == nullptr) fatal_error("%s: \"%s\" is not a known operator.", found.name.c_str(), value);
  errors.add(op->parse(options, layout, &phase, found.name.c_str()));
  return true;
}

// Reads "breed[k].rate" into phase k, counting its error in `errors`.
void read_phase_rate(const char* prefix, int k, breed_phase& phase, error_tally& errors) {
  const char* value = find_breed_parameter(prefix, format_text("breed[%d].rate", k)).value;
  if (value == nullptr) {
    errors.report("no value specified for \"%sbreed[%d].rate\".", prefix, k);
    return;
  }
  double rate = std::strtod(value, nullptr);
  if (rate < 0.0) fatal_error("\"%sbreed[%d].rate\" must be nonnegative.", prefix, k);
  // NaN gets past the negative test because comparisons with it are false, and positive infinity
  // gets past it too. Either would spoil the cumulative rates by which breed_generation chooses a
  // phase.
  if (!std::isfinite(rate)) {
    errors.report("\"%sbreed[%d].rate\" must be a finite number.", prefix, k);
    return;
  }
  if (rate == 0.0)
    signal_error(msg_warning, "\"%sbreed[%d].rate\" is zero; is this correct?", prefix, k);
  phase.rate = rate;
}

}  // namespace

breed_table* build_breed_table(const char* prefix, const program_layout& layout) {
  const char* value = find_breed_parameter(prefix, "breed_phases").value;
  if (value == nullptr) fatal_error("no value specified for \"%sbreed_phases\".", prefix);
  int phase_count = text_to_int(value);
  if (phase_count <= 0) fatal_error("\"%sbreed_phases\" must be greater than zero.", prefix);

  // Released if the run ends while the table is read.
  std::unique_ptr<breed_table, breed_table_deleter> table(
      allocate_breed_table(layout, phase_count));
  table->probabilistic = probabilistic_operators();
  error_tally errors;
  for (int k = 1; k <= phase_count; ++k) {
    breed_phase& phase = table->phases[k - 1];
    // A phase without an operator has its rate left unread, so it is reported once and not again
    // for a missing rate.
    if (read_phase_operator(prefix, k, layout, phase, errors))
      read_phase_rate(prefix, k, phase, errors);
  }
  if (errors.count() > 0) fatal_error("Errors have occurred, aborting.");
  return table.release();
}

void build_breed_tables(breed_table_set& tables, int subpop_count, const program_layout& layout) {
  tables.tables = static_cast<breed_table**>(mem_alloc(sizeof(breed_table*) * subpop_count));
  tables.count = subpop_count;
  // All entries are nulled before the first build, so free_breed_tables can run on a partly built
  // set: free_breed_table ignores null.
  for (int i = 0; i < subpop_count; ++i) tables.tables[i] = nullptr;
  for (int i = 0; i < subpop_count; ++i)
    tables.tables[i] = build_breed_table(format_text("subpop[%d].", i + 1).c_str(), layout);
}

void free_breed_table(breed_table* table) {
  if (table == nullptr) return;
  // Contexts are released before the array, since they are reached through it. free_context is
  // still null for a phase that no parser has filled. The phases themselves hold only plain
  // members and need no destructor call.
  for (int k = 0; k < table->phase_count; ++k) {
    breed_phase& phase = table->phases[k];
    if (phase.free_context != nullptr) phase.free_context(phase.context);
  }
  mem_free(table->phases);
  mem_delete(table);
}

void free_breed_tables(breed_table_set& tables) {
  if (tables.tables == nullptr) return;
  for (int i = 0; i < tables.count; ++i) free_breed_table(tables.tables[i]);
  mem_free(tables.tables);
  // Resetting the set makes a second call return at the null test above.
  tables = breed_table_set{};
}

}  // namespace vorlo
