// The parameter section of a checkpoint (see parameter_section.h).
#include "kernel/checkpoint/parameter_section.h"

#include <cstring>

#include "kernel/checkpoint/checkpoint_io.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {
namespace {

// Settings of the machine a run happens to use rather than of the run: they
// never change a result, and a resumed run takes them from its own command
// line, so checkpoints leave them out.
constexpr const char* machine_settings[] = {"eval.threads"};

bool is_machine_setting(const char* name) {
  for (const char* setting : machine_settings) {
    if (std::strcmp(name, setting) == 0) return true;
  }
  return false;
}

void write_escaped(std::FILE* file, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    std::fputc(*c, file);
    if (*c == '\n') std::fputc('+', file);
  }
}

[[noreturn]] void bad_parameter_section(const checkpoint_reader& reader) {
  fatal_error("error in parameter section of checkpoint file.  (\"%s\")", reader.file_name);
}

// One entry: a '#', its first line and every continuation line that begins
// with '+', joined by newlines; the name is what stands before the first
// " = ", the value what follows it.
void read_entry(checkpoint_reader& reader) {
  if (std::getc(reader.file) != '#') bad_parameter_section(reader);
  vorlo::string entry = read_line(reader);
  int c = std::getc(reader.file);
  for (; c == '+'; c = std::getc(reader.file)) {
    entry += '\n';
    entry += read_line(reader);
  }
  // Another section always follows this one.
  if (c == EOF) bad_parameter_section(reader);
  std::ungetc(c, reader.file);
  const std::size_t separator = entry.find(" = ");
  if (separator == vorlo::string::npos) bad_parameter_section(reader);
  entry[separator] = '\0';
  add_parameter(entry.c_str(), entry.c_str() + separator + 3, copy_name | copy_value);
}

}  // namespace

void write_parameter_section(std::FILE* file) {
  int saved = 0;
  for (int i = 0; i < parameter_count(); ++i)
    saved += is_machine_setting(parameter_at(i).name) ? 0 : 1;
  std::fprintf(file, "parameter-count: %d\n", saved);
  for (int i = 0; i < parameter_count(); ++i) {
    const parameter& entry = parameter_at(i);
    if (is_machine_setting(entry.name)) continue;
    std::fputc('#', file);
    write_escaped(file, entry.name);
    std::fputs(" = ", file);
    write_escaped(file, entry.value);
    std::fputc('\n', file);
  }
}

void read_parameter_section(checkpoint_reader& reader) {
  const int count = read_keyed_int(reader, "parameter-count:");
  // Every entry takes at least "# = " and its newline.
  if (count < 0 || !room_for(reader, count, 5)) bad_parameter_section(reader);
  for (int i = 0; i < count; ++i) read_entry(reader);
}

}  // namespace vorlo
