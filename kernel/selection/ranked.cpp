// "best" and "worst": the population ranked by adjusted fitness when the
// selector is made, fittest first for "best" and least fit first for
// "worst"; successive picks hand out the ranking in order. After every
// individual has been handed out the ranking starts again from the top.
#include <algorithm>

#include "kernel/population/population.h"
#include "kernel/selection/methods.h"

namespace vorlo {

namespace {

struct ranked_list {
  int position = 0;   // picks made so far within the current pass
  vector<int> order;  // individual indices in ranked order
};

template <class Before>
ranked_list* rank_population(const population& source, Before before) {
  ranked_list* list = mem_new<ranked_list>();
  list->order.resize(static_cast<std::size_t>(source.size));
  for (int i = 0; i < source.size; ++i) list->order[i] = i;
  std::stable_sort(list->order.begin(), list->order.end(), [&](int a, int b) {
    return before(source.individuals[a].adjusted_fitness, source.individuals[b].adjusted_fitness);
  });
  return list;
}

ranked_list* rank_best_first(population& source, const char*) {
  return rank_population(source, [](double a, double b) { return a > b; });
}

ranked_list* rank_worst_first(population& source, const char*) {
  return rank_population(source, [](double a, double b) { return a < b; });
}

int ranked_pick(selector* sel) {
  ranked_list& list = *static_cast<ranked_list*>(sel->data);
  if (list.order.empty()) return -1;
  if (list.position == static_cast<int>(list.order.size())) list.position = 0;
  return list.order[list.position++];
}

}  // namespace

selector* best_selection(selector_request request, selector* sel, population* source,
                         const char* options, selection_state*) {
  return answer_selector_request(request, sel, source, options, best_selection, ranked_pick,
                                 rank_best_first);
}

selector* worst_selection(selector_request request, selector* sel, population* source,
                          const char* options, selection_state*) {
  return answer_selector_request(request, sel, source, options, worst_selection, ranked_pick,
                                 rank_worst_first);
}

}  // namespace vorlo
