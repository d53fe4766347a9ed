// The selection methods' functions, as listed in selection_methods, and the
// lifecycle that every method's selector shares: selector_create makes the
// method's data and the selector record, selector_end releases both.
#pragma once

#include "kernel/base/memory.h"
#include "kernel/selection/selection.h"

namespace vorlo {

selector* fitness_selection(selector_request, selector*, population*, const char*,
                            selection_state*);
selector* fitness_overselect_selection(selector_request, selector*, population*, const char*,
                                       selection_state*);
selector* tournament_selection(selector_request, selector*, population*, const char*,
                               selection_state*);
selector* inverse_fitness_selection(selector_request, selector*, population*, const char*,
                                    selection_state*);
selector* best_selection(selector_request, selector*, population*, const char*, selection_state*);
selector* worst_selection(selector_request, selector*, population*, const char*, selection_state*);
selector* random_selection(selector_request, selector*, population*, const char*, selection_state*);
selector* boltzman_selection(selector_request, selector*, population*, const char*,
                             selection_state*);
selector* sigma_selection(selector_request, selector*, population*, const char*, selection_state*);

// The start-up checks of the methods that take options (see
// selection_method::check_options).
int check_tournament_options(const char* options, const char* parameter);
int check_fitness_overselect_options(const char* options, const char* parameter);

// Answers a request for `method`, whose selectors pick with `pick` and own a
// Data record made by `make` from the population and the method text (make
// may return null when the method needs no data). A null method text is
// handed to `make` as the empty text.
template <class Data>
selector* answer_selector_request(selector_request request, selector* sel, population* source,
                                  const char* options, selection_method_function method,
                                  int (*pick)(selector*),
                                  Data* (*make)(population& source, const char* options)) {
  switch (request) {
    case selector_create:
      return mem_new<selector>(
          selector{source, pick, method, make(*source, options != nullptr ? options : "")});
    case selector_end:
      mem_delete(static_cast<Data*>(sel->data));
      mem_delete(sel);
      return nullptr;
  }
  return nullptr;
}

}  // namespace vorlo
