// When the generation loop writes checkpoints, and under which names: the
// run's checkpoint settings, read once before its first generation.
//
// The name template comes from the user ("checkpoint.filename") and is used
// as a printf format, so it is checked once before the first generation:
// exactly the one integer conversion it may hold receives the generation
// number, nothing in it can make the formatting read other arguments, and
// what it gives is a name a file can have (a width of two billion would
// otherwise only fail, for want of memory, after the last generation).
#include <climits>
#include <cstdio>
#include <cstring>

#include "kernel/checkpoint/checkpoint.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

bool checkpoint_due(int generation, int start_generation, int interval, bool last) {
  if (interval < 0) return false;
  if (last) return true;
  return interval > 0 && generation > start_generation && generation % interval == 0;
}

namespace {

// Skips a run of digits at text[i]; true when their number stays within a
// path's length.
bool skip_field_size(const char* text, int& i) {
  long size = 0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i) {
    if (size <= PATH_MAX) size = size * 10 + (text[i] - '0');
  }
  return size < PATH_MAX;
}

// Index just past the conversion that starts at text[at] (a '%'), or
// -1 when it is not one "%%" or one integer conversion. `fits` is cleared
// when its width or precision alone is longer than a path can be.
int conversion_end(const char* text, int at, bool& is_integer, bool& fits) {
  int i = at + 1;
  is_integer = false;
  if (text[i] == '%') return i + 1;
  while (text[i] != '\0' && std::strchr("-+ #0", text[i]) != nullptr) ++i;
  fits = skip_field_size(text, i);
  if (text[i] == '.') {
    ++i;
    fits = skip_field_size(text, i) && fits;
  }
  if (text[i] == '\0' || std::strchr("dioxXu", text[i]) == nullptr) return -1;
  is_integer = true;
  return i + 1;
}

// The names of generation 0 and of the last generation are the shortest and
// the longest the template makes; each must be a path the system could
// create.
void check_expansion(const char* name_template, int generation) {
  const vorlo::string name = checkpoint_file_name(name_template, generation);
  if (name.empty() || name.back() == '/') {
    fatal_error(
        "\"checkpoint.filename\" = \"%s\" cannot name a file: for generation %d it gives "
        "\"%s\", which names no file.",
        name_template, generation, name.c_str());
  }
  if (name.size() >= PATH_MAX) {
    fatal_error(
        "\"checkpoint.filename\" = \"%s\" cannot name a file: for generation %d it gives a "
        "path of %zu characters, beyond the %d a path may have.",
        name_template, generation, name.size(), PATH_MAX - 1);
  }
  for (std::size_t start = 0; start < name.size();) {
    std::size_t end = name.find('/', start);
    if (end == vorlo::string::npos) end = name.size();
    if (end - start > NAME_MAX) {
      fatal_error(
          "\"checkpoint.filename\" = \"%s\" cannot name a file: for generation %d it "
          "gives a name of %zu characters, beyond the %d a file name may have.",
          name_template, generation, end - start, NAME_MAX);
    }
    start = end + 1;
  }
}

}  // namespace

void checkpoint_check_name_template(const char* name_template, int last_generation) {
  int integer_conversions = 0;
  for (int i = 0; name_template[i] != '\0';) {
    if (name_template[i] != '%') {
      ++i;
      continue;
    }
    bool is_integer = false;
    bool fits = true;
    int end = conversion_end(name_template, i, is_integer, fits);
    if (end < 0 || (is_integer && ++integer_conversions > 1)) {
      fatal_error(
          "\"checkpoint.filename\" must hold at most one integer conversion (such as "
          "%%06d) and no other: \"%s\".",
          name_template);
    }
    if (!fits) {
      fatal_error(
          "\"checkpoint.filename\" = \"%s\" cannot name a file: its field of %.*s is "
          "wider than the %d characters a path may have.",
          name_template, end - i, name_template + i, PATH_MAX - 1);
    }
    i = end;
  }
  if (name_template[0] == '\0') fatal_error("\"checkpoint.filename\" is empty.");
  check_expansion(name_template, 0);
  check_expansion(name_template, last_generation);
}

checkpoint_settings read_checkpoint_settings(int last_generation) {
  checkpoint_settings s;
  if (const char* text = get_parameter("checkpoint.interval")) s.interval = text_to_int(text);
  if (const char* text = get_parameter("checkpoint.filename")) s.name_template = text;
  s.compress_asked = get_parameter("checkpoint.compress") != nullptr;
  // Checked in every run: a stop request writes a checkpoint even when the
  // schedule writes none.
  checkpoint_check_name_template(s.name_template.c_str(), last_generation);
  return s;
}

vorlo::string checkpoint_file_name(const char* name_template, int generation) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  int length = std::snprintf(nullptr, 0, name_template, generation);
  vorlo::string name(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::snprintf(name.data(), name.size() + 1, name_template, generation);
#pragma GCC diagnostic pop
  return name;
}

}  // namespace vorlo
