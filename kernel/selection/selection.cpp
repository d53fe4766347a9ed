// The table of selection methods and the lookup of a method by its name.
//
// Every method plugs in here with one entry; the methods themselves live in
// their own files and share the selector record declared in selection.h.
#include "kernel/selection/selection.h"

#include <cctype>
#include <cstring>

#include "kernel/selection/methods.h"

namespace vorlo {

const selection_method selection_methods[] = {
    {"fitness", fitness_selection, nullptr},
    {"fitness_overselect", fitness_overselect_selection, check_fitness_overselect_options},
    {"tournament", tournament_selection, check_tournament_options},
    {"inverse_fitness", inverse_fitness_selection, nullptr},
    {"best", best_selection, nullptr},
    {"worst", worst_selection, nullptr},
    {"random", random_selection, nullptr},
    {"boltzman", boltzman_selection, nullptr},
    {"sigma", sigma_selection, nullptr},
    {nullptr, nullptr, nullptr},
};

namespace {

// True if the method name `name` equals the head of `text` (up to the first
// ',' or newline) with its white space removed.
bool head_names(const char* text, const char* name) {
  for (; *text != '\0' && *text != ',' && *text != '\n'; ++text) {
    if (std::isspace(static_cast<unsigned char>(*text))) continue;
    if (*name != *text) return false;
    ++name;
  }
  return *name == '\0';
}

const selection_method* find_method_entry(const char* text) {
  if (text == nullptr) return nullptr;
  for (const selection_method* m = selection_methods; m->name != nullptr; ++m) {
    if (head_names(text, m->name)) return m;
  }
  return nullptr;
}

}  // namespace

selection_method_function find_selection_method(const char* text) {
  const selection_method* m = find_method_entry(text);
  return m != nullptr ? m->method : nullptr;
}

int check_selection_options(const char* method_text, const char* parameter) {
  const selection_method* m = find_method_entry(method_text);
  return m != nullptr && m->check_options != nullptr ? m->check_options(method_text, parameter) : 0;
}

bool is_selection_method(const char* text) { return find_selection_method(text) != nullptr; }

selector* create_selector(const char* method_text, population* source, selection_state& state) {
  selection_method_function method = find_selection_method(method_text);
  return method != nullptr ? method(selector_create, nullptr, source, method_text, &state)
                           : nullptr;
}

void end_selector(selector* sel) {
  if (sel != nullptr) sel->method(selector_end, sel, nullptr, nullptr, nullptr);
}

}  // namespace vorlo
