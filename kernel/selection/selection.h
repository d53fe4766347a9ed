// Selection: the table of selection methods and the selector through which
// every part of the kernel chooses individuals from a population.
//
// A caller holds a method text such as "tournament,size=7": the method name,
// optionally followed by "," and the method's options. It looks the method up
// with find_selection_method, asks it for a selector over one population with
// selector_create, calls the selector's pick as often as it needs, and ends
// the selector through the selector's own method with selector_end.
// create_selector and end_selector wrap those steps. A selector computes
// everything it needs from the adjusted fitness values when it is made; later
// changes to the population are not seen by its picks.
//
// split_options cuts option texts of the form "name=value,name=(group),..."
// into tokens; the selection methods and the breeding operators read their
// options with it.
#pragma once

namespace vorlo {

struct population;
struct selector;

// What selection carries from one selector to the next within a run: the
// temperature of "boltzman" selection, which falls by `boltzman_step`, never
// below `boltzman_low`, with every boltzman selector made. The run owns it
// and sets it up at start-up (start_boltzman_temperature).
struct selection_state {
  double boltzman_temperature = 0.0;
  double boltzman_low = 0.0;
  double boltzman_step = 0.0;
};

// First argument of a selection method's function. Any other value does
// nothing and yields no selector.
enum selector_request : int {
  selector_create = 1,
  selector_end = 3,
};

// A selection method's function. selector_create uses `source`, `options`
// (the whole method text, name included; null counts as no options) and the
// run's `state`, and returns a new selector; selector_end releases `sel` and
// returns null (`state` may then be null).
using selection_method_function = selector* (*)(selector_request request, selector* sel,
                                                population* source, const char* options,
                                                selection_state* state);

// Checks the options in a method text before any selector is made from it;
// reports each problem as an error naming `parameter` (the setting that holds
// the text) and returns their number.
using selection_options_check = int (*)(const char* method_text, const char* parameter);

// One entry of selection_methods. `check_options` is null for a method that
// takes no options (it ignores any).
struct selection_method {
  const char* name;
  selection_method_function method;
  selection_options_check check_options;
};

// "fitness", "fitness_overselect", "tournament", "inverse_fitness", "best",
// "worst", "random", "boltzman", "sigma", in this order, ended by an entry
// whose name is null. Lookups scan it in order.
extern const selection_method selection_methods[];

// Made by a method for one population; owned by the caller until it is ended.
struct selector {
  population* source;                // not owned
  int (*pick)(selector* sel);        // index (0 to size - 1) of one chosen individual
  selection_method_function method;  // ending the selector goes through it
  void* data;                        // method-specific, owned by the selector
};

// The method named by the head of `text` (up to the first ',' or newline, all
// white space removed, compared case-sensitively), or null.
selection_method_function find_selection_method(const char* text);

// True if find_selection_method finds a method for `text`.
bool is_selection_method(const char* text);

// The start-up check of the options in `method_text` by its method (see
// selection_options_check); 0 for a method without options or an unknown
// one, which its caller reports.
int check_selection_options(const char* method_text, const char* parameter);

// Finds the method of `method_text` and makes a selector over `source` with
// it for the run whose selection state is `state`; null if the method is
// unknown.
selector* create_selector(const char* method_text, population* source, selection_state& state);

// Ends a selector through its own method. Accepts null.
void end_selector(selector* sel);

// Splits an option text into tokens at '=', ',' and newlines outside
// parentheses; a parenthesised group becomes one token without its outer
// parentheses. White space is removed from every token and empty tokens are
// dropped. Stores a newly allocated array of newly allocated tokens in
// *tokens and returns their number; an empty text gives 0 tokens and a null
// array. Returns -1 (and stores null) if a ')' has no matching '('. A '('
// that is never closed opens a group that runs to the end of the text.
int split_options(const char* text, char*** tokens);

// Releases every token and the array, and sets *tokens to null.
void free_options(int count, char*** tokens);

}  // namespace vorlo
