// The exchange plan between subpopulations and the migration along it.
//
// With several subpopulations the user describes migration paths with the
// "multiple.exchanges" and "exch[%d]." parameters. Start-up (also after a
// restart, since the plan is not checkpointed) turns them into the run's
// exchange plan and prints it; the generation
// loop calls exchange_individuals on its "multiple.exch_gen" schedule, and
// tear-down frees the plan. Each exchange replaces individuals of one
// subpopulation, chosen by a selection method, either with copies of whole
// individuals of another subpopulation or with individuals assembled tree by
// tree from several subpopulations (those are evaluated at once).
#pragma once

namespace vorlo {

struct subpop_set;
struct eval_context;
struct selection_state;

// One migration path. Subpopulations are numbered from 0 here. The method
// texts are the parameter values themselves; the plan does not own them.
struct exchange {
  // Source subpopulation for whole individuals, or -1 when the individual is
  // assembled tree by tree.
  int from = -1;
  // Per tree (tree_count entries, owned; null when from >= 0): the tree's
  // source subpopulation, or -1 when it has no source of its own.
  int* from_tree = nullptr;
  // Per tree (tree_count entries, owned; null when from >= 0): the tree whose
  // source individual it shares (always a tree with a source of its own once
  // the plan is built), or -1.
  int* tree_link = nullptr;
  // Owned array of method texts: one entry when from >= 0, else one per tree,
  // null for a tree without a source of its own.
  const char** from_select = nullptr;
  int to = 0;                       // destination subpopulation
  const char* to_select = nullptr;  // picks the individuals to be replaced
  int replace_count = 0;            // individuals replaced per migration
};

// The run's migration paths, in the order a migration step takes them.
struct exchange_plan {
  int exchange_count = 0;  // -1 with one subpopulation
  exchange* exchanges = nullptr;
};

// Fills the plan for `subpop_count` subpopulations of individuals with
// `tree_count` trees from the parameters
// (exchange_count -1 with one subpopulation, 0 when "multiple.exchanges" is
// unset) and writes it to the .sys stream. Every problem is reported; any
// problem ends the run with a fatal error once all exchanges are checked.
void build_exchange_plan(exchange_plan& plan, int subpop_count, int tree_count);

// One migration step: every exchange of the plan in order. Within one step an
// individual is replaced at most once; afterwards no individual carries the
// taken flag. Individuals assembled tree by tree are evaluated in `context`.
void exchange_individuals(const exchange_plan& plan, subpop_set* set, eval_context& context,
                          selection_state& selection);

// Releases the exchange records and their arrays; the method texts stay with
// the parameter database. Leaves the plan empty.
void free_exchange_plan(exchange_plan& plan);

}  // namespace vorlo
