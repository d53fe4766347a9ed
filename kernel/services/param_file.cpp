// The parameter file reader: strips comments, obeys the directives, joins
// continued assignments and hands every complete assignment to the
// parameter database. Lines of any length are read whole. The writer beside
// it turns the database back into a file of the same grammar.
#include "kernel/services/param_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "kernel/base/memory.h"
#include "kernel/services/input_kind.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/text_codec.h"

namespace vorlo {
namespace {

struct file_closer {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

struct reader_state {
  const char* path;
  int line_number = 0;
  bool active = true;
  bool failed = false;
  vorlo::string assignment;  // the continued assignment being built
};

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool all_blank(const vorlo::string& text) {
  for (char c : text) {
    if (!is_blank(c)) return false;
  }
  return true;
}

void strip_comment(vorlo::string& line) {
  std::size_t comment = line.find_first_of("#;");
  if (comment != vorlo::string::npos) line.resize(comment);
}

// A directive's word is recognised by its first letters; the rest of the
// line after the word is its symbol.
bool directive_is(const vorlo::string& line, const char* word, vorlo::string& symbol) {
  std::size_t length = std::strlen(word);
  if (line.compare(1, length, word) != 0) return false;
  symbol.assign(line, 1 + length);
  symbol.resize(static_cast<std::size_t>(trim_whitespace(symbol.data())));
  return true;
}

void handle_directive(reader_state& state, const vorlo::string& line) {
  vorlo::string symbol;
  if (directive_is(line, "ifdef", symbol)) {
    state.active = symbol_defined(symbol.c_str()) != 0;
  } else if (directive_is(line, "ifndef", symbol)) {
    state.active = symbol_defined(symbol.c_str()) == 0;
  } else if (directive_is(line, "endif", symbol)) {
    state.active = true;
  } else if (!state.active) {
    return;
  } else if (directive_is(line, "define", symbol)) {
    define_symbol(symbol.c_str());
  } else if (directive_is(line, "undefine", symbol)) {
    undefine_symbol(symbol.c_str());
  } else {
    signal_error(msg_error, "%s line %d: unknown directive.", state.path, state.line_number);
  }
}

void syntax_error(reader_state& state) {
  state.failed = true;
  signal_error(msg_error, "%s line %d: syntax error.", state.path, state.line_number);
}

// A final backslash continues the assignment: it becomes a newline and
// whatever follows it is dropped. Returns whether the line was continued.
bool take_continuation(vorlo::string& line) {
  std::size_t last = line.find_last_not_of(" \t\n\v\f\r");
  if (last == vorlo::string::npos || line[last] != '\\') return false;
  line.resize(last);
  line.push_back('\n');
  return true;
}

void handle_assignment_line(reader_state& state, vorlo::string& line) {
  bool continued = take_continuation(line);
  state.assignment += line;
  if (continued) return;
  if (parse_parameter_assignment(state.assignment.c_str(), state.path) != 0) syntax_error(state);
  state.assignment.clear();
}

void handle_line(reader_state& state, vorlo::string& line) {
  if (line.find('\0') != vorlo::string::npos) {
    // Not text: nothing on such a line can be trusted, nor the assignment it
    // would complete.
    if (state.active) {
      state.assignment.clear();
      syntax_error(state);
    }
    return;
  }
  strip_comment(line);
  if (all_blank(line)) return;
  if (line[0] == '%') {
    handle_directive(state, line);
    return;
  }
  if (!state.active) return;
  handle_assignment_line(state, line);
}

}  // namespace

void read_parameter_file(const char* path) {
  // Folders and devices are not parameter files: reading them would fail or
  // never end.
  std::unique_ptr<std::FILE, file_closer> file(
      kind_of_input(path) == input_kind::file ? std::fopen(path, "r") : nullptr);
  if (file == nullptr) fatal_error("can't open parameter file \"%s\".", path);

  reader_state state;
  state.path = path;
  vorlo::string line;
  while (read_text_line(file.get(), line)) {
    state.line_number += 1;
    handle_line(state, line);
  }
  bool read_failed = std::ferror(file.get()) != 0;
  file.reset();
  if (read_failed) fatal_error("can't read parameter file \"%s\".", path);
  if (!state.assignment.empty()) {
    state.failed = true;
    signal_error(msg_error, "unexpected EOF.");
  }
  if (state.failed) fatal_error("some syntax errors occurred parsing \"%s\".", path);
}

namespace {

// Whether "name = value" survives a write and a read: no comment
// characters, no line that the reader would take for a directive, and no
// backslash ending the last line, which would continue the assignment.
bool writable_assignment(const vorlo::string& text) {
  if (text.find_first_of("#;") != vorlo::string::npos) return false;
  for (std::size_t start = 0; start < text.size();) {
    if (text[start] == '%') return false;
    std::size_t end = text.find('\n', start);
    if (end == vorlo::string::npos) break;
    start = end + 1;
  }
  std::size_t last = text.find_last_not_of(" \t\n\v\f\r");
  return last == vorlo::string::npos || text[last] != '\\';
}

// Each newline becomes a backslash and a line end: the reader turns that
// pair back into the newline.
void write_continued(std::FILE* file, const vorlo::string& text) {
  for (char c : text) {
    if (c == '\n') std::fputc('\\', file);
    std::fputc(c, file);
  }
  std::fputc('\n', file);
}

}  // namespace

int write_parameter_file(std::FILE* file, const char* path) {
  int unwritable = 0;
  for (int i = 0; i < parameter_count(); ++i) {
    const parameter& entry = parameter_at(i);
    vorlo::string assignment = entry.name;
    assignment += " = ";
    assignment += entry.value;
    if (writable_assignment(assignment)) {
      write_continued(file, assignment);
      continue;
    }
    ++unwritable;
    signal_error(msg_warning,
                 "parameter \"%s\" cannot be written to \"%s\" as a parameter file holds it.",
                 entry.name, path);
    std::fputs("; not writable as a parameter: ", file);
    for (char c : assignment) std::fputc(c == '\n' ? ' ' : c, file);
    std::fputc('\n', file);
  }
  return unwritable;
}

}  // namespace vorlo
