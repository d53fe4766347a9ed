// When the generation loop writes checkpoints, and under which names.
//
// The name template comes from the user ("checkpoint.filename") and is used
// as a printf format, so it is checked once before the first generation:
// exactly the one integer conversion it may hold receives the generation
// number, and nothing in it can make the formatting read other arguments.
#include <cstdio>
#include <cstring>

#include "kernel/checkpoint/checkpoint.h"
#include "kernel/services/output.h"

namespace vorlo {

bool checkpoint_due(int generation, int start_generation, int interval, bool last) {
  if (interval < 0) return false;
  if (last) return true;
  return interval > 0 && generation > start_generation && generation % interval == 0;
}

namespace {

// Index just past the conversion that starts at text[at] (a '%'), or
// -1 when it is not one "%%" or one integer conversion.
int conversion_end(const char* text, int at, bool& is_integer) {
  int i = at + 1;
  is_integer = false;
  if (text[i] == '%') return i + 1;
  while (text[i] != '\0' && std::strchr("-+ #0", text[i]) != nullptr) ++i;
  while (text[i] >= '0' && text[i] <= '9') ++i;
  if (text[i] == '.') {
    ++i;
    while (text[i] >= '0' && text[i] <= '9') ++i;
  }
  if (text[i] == '\0' || std::strchr("dioxXu", text[i]) == nullptr) return -1;
  is_integer = true;
  return i + 1;
}

}  // namespace

void checkpoint_check_name_template(const char* name_template) {
  int integer_conversions = 0;
  for (int i = 0; name_template[i] != '\0';) {
    if (name_template[i] != '%') {
      ++i;
      continue;
    }
    bool is_integer = false;
    int end = conversion_end(name_template, i, is_integer);
    if (end < 0 || (is_integer && ++integer_conversions > 1)) {
      signal_error(msg_fatal,
                   "\"checkpoint.filename\" must hold at most one integer conversion (such as "
                   "%%06d) and no other: \"%s\".",
                   name_template);
    }
    i = end;
  }
  if (name_template[0] == '\0') signal_error(msg_fatal, "\"checkpoint.filename\" is empty.");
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
