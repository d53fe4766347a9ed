// The parameter database: a growable array of entries in the order they were
// added, with the symbols of the conditional directives stored alongside.
#include "kernel/services/parameters.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "kernel/base/memory.h"
#include "kernel/services/output.h"
#include "kernel/services/text_codec.h"

namespace vorlo {
namespace {

// Keeps named text settings in one process-wide array that is searched from the front by exact
// name. Assignments from text are split and trimmed, then stored through add_entry, which drops an
// older entry of the same name before appending, so names stay unique. Conditional symbols share
// the array under a prefix and go through the same add, find and delete steps. The table must be
// created before entries are added, and pointers handed out by lookups last only until their entry
// is replaced, deleted or freed.
constexpr int initial_room = 31;
constexpr int room_step = 16;
constexpr char symbol_prefix[] = "__define:";

struct parameter_database {
  parameter* entries = nullptr;
  int count = 0;
  int room = 0;
};

parameter_database database;

// The copy bits decide which texts are freed, so constant text entered without its bit is left
// alone. The source has no bit because add_entry stores only its own copy or null.
void release_texts(parameter& entry) {
  if (entry.copy & copy_name) mem_free(const_cast<char*>(entry.name));
  if (entry.copy & copy_value) mem_free(const_cast<char*>(entry.value));
  mem_free(const_cast<char*>(entry.source));
}

int find_entry(const char* name) {
  for (int i = 0; i < database.count; ++i) {
    if (std::strcmp(database.entries[i].name, name) == 0) return i;
  }
  return -1;
}

// Narrower than is_symbol_blank: a carriage return, vertical tab or form feed counts as text here.
bool is_assignment_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool is_symbol_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// "__define:" and the symbol without its surrounding white space.
vorlo::string symbol_entry_name(const char* symbol) {
  const char* start = symbol;
  while (*start != '\0' && is_symbol_blank(*start)) ++start;
  // Trimming stops at start, so a blank symbol yields the bare prefix, while " DEBUG " yields
  // "__define:DEBUG".
  const char* end = start + std::strlen(start);
  while (end > start && is_symbol_blank(end[-1])) --end;
  vorlo::string name(symbol_prefix);
  name.append(start, end);
  return name;
}

}  // namespace

void initialize_parameters() {
  write_text(out_sys, 30, "    parameter database.\n");
  database.entries = static_cast<parameter*>(mem_alloc(initial_room * sizeof(parameter)));
  database.count = 0;
  database.room = initial_room;
}

void free_parameters() {
  for (int i = 0; i < database.count; ++i) release_texts(database.entries[i]);
  mem_free(database.entries);
  database = parameter_database{};
}

namespace {

// A text passed without its copy bit is stored as the caller's pointer, so it must outlive the
// entry.
void add_entry(const char* name, const char* value, int copy, const char* source) {
  // Copy first: the texts may belong to the entry that is about to go.
  const char* entry_name = (copy & copy_name) ? copy_text(name) : name;
  const char* entry_value = (copy & copy_value) ? copy_text(value) : value;
  const char* entry_source = source != nullptr ? copy_text(source) : nullptr;
  delete_parameter(entry_name);
  // Checked after the removal, so replacing an entry in a full table needs no growth. A new name
  // in a full table of 31 raises the room to 47; the array may then move, which invalidates
  // references from parameter_at.
  if (database.count == database.room) {
    database.room += room_step;
    database.entries = static_cast<parameter*>(
        mem_realloc(database.entries, static_cast<std::size_t>(database.room) * sizeof(parameter)));
  }
  parameter& entry = database.entries[database.count++];
  entry.name = entry_name;
  entry.value = entry_value;
  entry.copy = copy;
  entry.source = entry_source;
}

}  // namespace

void add_parameter(const char* name, const char* value, int copy) {
  add_entry(name, value, copy, nullptr);
}

int delete_parameter(const char* name) {
  int index = find_entry(name);
  if (index < 0) return 0;
  release_texts(database.entries[index]);
  // Filling the gap with the last entry avoids shifting but changes storage order: deleting A from
  // A, B, C leaves C, B. When the last entry itself goes, this is a harmless self-assignment.
  database.entries[index] = database.entries[database.count - 1];
  database.count -= 1;
  return 1;
}

const char* get_parameter(const char* name) {
  int index = find_entry(name);
  return index < 0 ? nullptr : database.entries[index].value;
}

const char* parameter_source(const char* name) {
  int index = find_entry(name);
  return index < 0 ? nullptr : database.entries[index].source;
}

int parameter_count() { return database.count; }

// The index is not checked: it must lie from 0 to parameter_count() - 1.
const parameter& parameter_at(int index) { return database.entries[index]; }

int text_to_int(const char* text) {
  std::int64_t value = 0;
  read_decimal(text, setting_decimal, INT_MIN, INT_MAX, &value);
  return static_cast<int>(value);
}

int trim_whitespace(char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0 && is_assignment_blank(text[length - 1])) --length;
  std::size_t start = 0;
  while (start < length && is_assignment_blank(text[start])) ++start;
  // The ranges can overlap, hence memmove. For "  ab \n" length falls from 6 to 4 and start
  // reaches 2, so two characters move and 2 is returned; all-blank text becomes empty.
  std::memmove(text, text + start, length - start);
  text[length - start] = '\0';
  return static_cast<int>(length - start);
}

int parse_parameter_assignment(const char* text, const char* source) {
  // Only the first '=' separates, so "a = b=c" stores "b=c" under "a".
  const char* equals = std::strchr(text, '=');
  if (equals == nullptr) {
    for (const char* c = text; *c != '\0'; ++c) {
      if (!is_assignment_blank(*c)) return 1;
    }
    return 0;
  }
  vorlo::string name(text, equals);
  vorlo::string value(equals + 1);
  // Trimming works inside the string's buffer, so the resize is needed to bring its size in line
  // with the new terminator.
  name.resize(static_cast<std::size_t>(trim_whitespace(name.data())));
  value.resize(static_cast<std::size_t>(trim_whitespace(value.data())));
  if (name.empty() || value.empty()) return 1;
  add_entry(name.c_str(), value.c_str(), copy_name | copy_value, source);
  return 0;
}

void define_symbol(const char* symbol) {
  // The built name is temporary and must be copied; the literal "1" can be stored as it is.
  add_parameter(symbol_entry_name(symbol).c_str(), "1", copy_name);
}

void undefine_symbol(const char* symbol) { delete_parameter(symbol_entry_name(symbol).c_str()); }

int symbol_defined(const char* symbol) {
  // Presence alone counts; the stored value is not looked at.
  return find_entry(symbol_entry_name(symbol).c_str()) >= 0 ? 1 : 0;
}

int parse_boolean(const char* text) {
  static const char* const true_words[] = {"true", "t", "on", "yes", "y", "1"};
  static const char* const false_words[] = {"false", "f", "off", "no", "n", "0"};
  for (const char* word : true_words) {
    if (std::strcmp(text, word) == 0) return 1;
  }
  for (const char* word : false_words) {
    if (std::strcmp(text, word) == 0) return 0;
  }
  return -1;
}

void normalize_boolean_parameter(const char* name, int default_value) {
  int result = default_value;
  const char* value = get_parameter(name);
  if (value != nullptr) {
    // Lowering works on a copy, leaving the stored text intact; "Yes" becomes "yes", which
    // parse_boolean accepts.
    vorlo::string lowered(value);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int parsed = parse_boolean(lowered.c_str());
    if (parsed == -1) {
      signal_error(msg_error, "\"%s\" is not a legal value for \"%s\"; assuming default.",
                   lowered.c_str(), name);
    } else {
      result = parsed;
    }
  }
  // Stored even when the value was already "1" or "0". The entry moves to the end of the table and
  // its source becomes null, so parameter_source no longer names a file for it.
  add_parameter(name, result ? "1" : "0", copy_name | copy_value);
}

}  // namespace vorlo
