// The parameter database: every setting of a run as a named text value in one
// process-wide table. Defaults, parameter files, -p options and checkpoints
// fill it; every subsystem reads its settings by exact name and converts the
// text itself. It is the process's rather than the run's because
// applications read their own settings by name (get_parameter("app.trail"));
// a run creates it at start-up and frees it at tear-down. Symbols of the
// conditional directives are ordinary entries whose names carry the prefix
// "__define:".
#pragma once

namespace vorlo {

// Bits of parameter::copy: which texts the database owns.
inline constexpr int copy_name = 1;
inline constexpr int copy_value = 2;

struct parameter {
  const char* name;   // owned when copy has copy_name, else constant text
  const char* value;  // owned when copy has copy_value, else constant text
  int copy;
  const char* source;  // owned: the parameter file that set it, or null
};

// Creates the empty database (room for 31 entries) after its progress line.
void initialize_parameters();
// Frees every owned text and the table; the database is then empty.
void free_parameters();

// Replaces any entry of that name, then appends the new one.
void add_parameter(const char* name, const char* value, int copy);
// 1 if an entry of that name existed and was removed (the last entry takes
// its place), else 0.
int delete_parameter(const char* name);
// The value of the entry with exactly that name, or null.
const char* get_parameter(const char* name);

// Entries in storage order, the order of lookup and of checkpoints.
int parameter_count();
const parameter& parameter_at(int index);

// "name = value": 0 when entered (or blank, nothing to do), 1 when malformed.
// Names and values of any length are accepted. `source` is the parameter
// file the assignment was read from, null for the command line.
int parse_parameter_assignment(const char* text, const char* source = nullptr);

// The parameter file that set the entry of that name; null when it came from
// anywhere else (a default, the command line, a checkpoint, the program).
const char* parameter_source(const char* name);

// The standard decimal conversion of a parameter text: leading white space,
// an optional sign, digits; no digits give 0, trailing text is ignored.
// Values beyond the int range are clamped to it.
int text_to_int(const char* text);

// Removes space, tab and newline from both ends in place; returns the length.
int trim_whitespace(char* text);

void define_symbol(const char* symbol);
void undefine_symbol(const char* symbol);
int symbol_defined(const char* symbol);

// 1 for "true" "t" "on" "yes" "y" "1", 0 for "false" "f" "off" "no" "n" "0",
// -1 for anything else (case-sensitive).
int parse_boolean(const char* text);

// Stores "1" or "0" for the parameter: its value read as a boolean in any
// case, or `default_value` when it is absent or (after an error) not a
// boolean word.
void normalize_boolean_parameter(const char* name, int default_value);

}  // namespace vorlo
