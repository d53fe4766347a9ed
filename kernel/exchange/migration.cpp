// One migration step along the exchange plan.
//
// Each exchange picks the individuals to be replaced in its destination with
// its own selector and overwrites them, either with copies of whole
// individuals drawn from the source subpopulation (which keep their fitness)
// or with individuals assembled tree by tree from the per-tree sources (which
// are evaluated at once). An individual replaced in this step carries the
// taken flag until the step ends, so no exchange replaces it a second time;
// it can still serve as a source.
#include "kernel/base/memory.h"
#include "kernel/evaluation/local_evaluation.h"
#include "kernel/exchange/exchange.h"
#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/interpreter.h"
#include "kernel/programs/tree.h"
#include "kernel/selection/selection.h"
#include "kernel/services/output.h"

namespace vorlo {
namespace {

bool is_taken(const individual& ind) { return (ind.flags & individual_taken_flag) != 0; }

int count_untaken(const population& pop) {
  int count = 0;
  for (int i = 0; i < pop.size; ++i) count += is_taken(pop.individuals[i]) ? 0 : 1;
  return count;
}

// Chooses the individuals to be replaced. The selector is asked again until
// it yields one not yet taken in this step. When none is left, or the method
// keeps missing the ones that are (a weight of zero, a ranking that has run
// out, a Boltzmann wheel gone cold), the exchange ends early instead of
// looping forever; untaken() tells the two apart.
class destination_picker {
 public:
  destination_picker(population* pop, const char* method, selection_state& selection)
      : pop_(pop), sel_(create_selector(method, pop, selection)), untaken_(count_untaken(*pop)) {}
  ~destination_picker() { end_selector(sel_); }
  destination_picker(const destination_picker&) = delete;
  destination_picker& operator=(const destination_picker&) = delete;

  // Generous: a strong tournament may need tens of thousands of picks to
  // reach the last weak individuals, and only a method that cannot reach
  // them at all should ever use the whole allowance.
  long pick_limit() const { return 1000L * pop_->size + 100000; }

  // The individual to be replaced next, or null when none is left or the
  // pick limit was reached without one. The caller marks it taken.
  individual* next() {
    if (untaken_ == 0) return nullptr;
    for (long a = 0; a < pick_limit(); ++a) {
      int index = sel_->pick(sel_);
      if (index < 0 || index >= pop_->size) continue;
      individual& ind = pop_->individuals[index];
      if (is_taken(ind)) continue;
      --untaken_;
      return &ind;
    }
    return nullptr;
  }

  // Individuals not yet replaced in this step.
  int untaken() const { return untaken_; }

 private:
  population* pop_;
  selector* sel_;
  int untaken_;
};

// Why an exchange replaced fewer individuals than its count.
void warn_exchange_cut_short(const exchange& e, int number, const destination_picker& picker,
                             int replaced) {
  if (picker.untaken() == 0) {
    signal_error(msg_warning,
                 "exchange %d: no individual of subpop %d is left to replace; %d of %d "
                 "individual(s) replaced.",
                 number, e.to + 1, replaced, e.replace_count);
  } else {
    signal_error(msg_warning,
                 "exchange %d: \"%s\" picked none of the %d individual(s) of subpop %d still left "
                 "to replace in %ld picks; %d of %d individual(s) replaced.",
                 number, e.to_select, picker.untaken(), e.to + 1, picker.pick_limit(), replaced,
                 e.replace_count);
  }
}

void release_tree(tree& t) {
  erc_ref_tree(t.cells, -1);
  free_tree(t);
}

void store_copy(tree& destination, const tree& source) {
  copy_tree(destination, source);
  erc_ref_tree(destination.cells, +1);
}

// An individual drawn as its own replacement stays as it is: releasing its
// trees first would leave nothing to copy, and the copy would equal it.
void replace_whole(const program_layout& layout, individual& destination,
                   const individual& source) {
  if (&destination != &source) {
    for (int t = 0; t < layout.tree_count; ++t) release_tree(destination.trees[t]);
    duplicate_individual(layout, destination, source);
    reference_constants(layout, destination, +1);
  }
  destination.flags = individual_taken_flag;
}

// Hands each of the exchange's replace_count destinations in turn to
// `replace`; a destination that yields no more ends the exchange with a
// warning.
template <class Replace>
void replace_destinations(const exchange& e, int number, destination_picker& picker,
                          Replace replace) {
  for (int k = 0; k < e.replace_count; ++k) {
    individual* destination = picker.next();
    if (destination == nullptr) {
      warn_exchange_cut_short(e, number, picker, k);
      return;
    }
    replace(*destination);
  }
}

void migrate_whole(subpop_set* set, const exchange& e, int number, destination_picker& picker,
                   const program_layout& layout, selection_state& selection) {
  population* source_pop = set->populations[e.from];
  selector* source = create_selector(e.from_select[0], source_pop, selection);
  replace_destinations(e, number, picker, [&](individual& destination) {
    replace_whole(layout, destination, source_pop->individuals[source->pick(source)]);
  });
  end_selector(source);
}

// The selectors and the drawn source individuals of a tree-by-tree exchange.
class tree_sources {
 public:
  tree_sources(subpop_set* set, const exchange& e, int tree_count, selection_state& selection)
      : set_(set),
        e_(e),
        selectors_(static_cast<std::size_t>(tree_count), nullptr),
        drawn_(static_cast<std::size_t>(tree_count), -1) {
    for (int t = 0; t < tree_count; ++t)
      if (e.from_tree[t] >= 0)
        selectors_[t] =
            create_selector(e.from_select[t], set->populations[e.from_tree[t]], selection);
  }
  ~tree_sources() {
    for (selector* sel : selectors_) end_selector(sel);
  }
  tree_sources(const tree_sources&) = delete;
  tree_sources& operator=(const tree_sources&) = delete;

  // One pick for every tree with a source of its own, in tree order.
  void draw() {
    for (std::size_t t = 0; t < selectors_.size(); ++t)
      if (selectors_[t] != nullptr) drawn_[t] = selectors_[t]->pick(selectors_[t]);
  }

  // The individual that tree t comes from in this draw, or null when the
  // tree is left as it is.
  const individual* source_of(int t) const {
    int owner = e_.from_tree[t] >= 0 ? t : e_.tree_link[t];
    if (owner < 0) return nullptr;
    return &set_->populations[e_.from_tree[owner]]->individuals[drawn_[owner]];
  }

 private:
  subpop_set* set_;
  const exchange& e_;
  vector<selector*> selectors_;
  vector<int> drawn_;
};

void assemble(individual& destination, const tree_sources& sources, eval_context& context) {
  for (int t = 0; t < context.layout.tree_count; ++t) {
    const individual* source = sources.source_of(t);
    // A tree drawn from the destination itself is already in place.
    if (source == nullptr || source == &destination) continue;
    release_tree(destination.trees[t]);
    store_copy(destination.trees[t], source->trees[t]);
  }
  evaluate_individual(context, &destination);
  destination.flags = individual_taken_flag;
}

void migrate_by_tree(subpop_set* set, const exchange& e, int number, destination_picker& picker,
                     eval_context& context, selection_state& selection) {
  tree_sources sources(set, e, context.layout.tree_count, selection);
  replace_destinations(e, number, picker, [&](individual& destination) {
    sources.draw();
    assemble(destination, sources, context);
  });
}

void clear_taken_flags(subpop_set* set) {
  for (int s = 0; s < set->subpop_count; ++s) {
    population* pop = set->populations[s];
    for (int i = 0; i < pop->size; ++i) pop->individuals[i].flags &= ~individual_taken_flag;
  }
}

}  // namespace

void exchange_individuals(const exchange_plan& plan, subpop_set* set, eval_context& context,
                          selection_state& selection) {
  for (int i = 0; i < plan.exchange_count; ++i) {
    const exchange& e = plan.exchanges[i];
    destination_picker picker(set->populations[e.to], e.to_select, selection);
    if (e.from >= 0)
      migrate_whole(set, e, i + 1, picker, context.layout, selection);
    else
      migrate_by_tree(set, e, i + 1, picker, context, selection);
  }
  clear_taken_flags(set);
}

}  // namespace vorlo
