// The settings a resumed run takes from its checkpoint whatever the options
// after it say (see checkpoint.h).
#include <cstring>

#include "kernel/checkpoint/checkpoint.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

namespace {

// Keeps certain parameters at the values a checkpoint gave them, even when options applied
// afterwards change them. checkpoint_fixed_settings takes a snapshot of the parameter database and
// has to run before those options are entered; keep_fixed_settings runs after them, compares the
// snapshot with the database and puts back what differs. Absence is recorded as well, so putting a
// setting back can mean deleting it.
constexpr const char* subpop_count_setting = "multiple.subpops";
constexpr const char* function_use_prefix = "app.use_";

bool is_fixed(const char* name) {
  return std::strcmp(name, subpop_count_setting) == 0 ||
         std::strncmp(name, function_use_prefix, std::strlen(function_use_prefix)) == 0;
}

fixed_setting current(const char* name) {
  fixed_setting s;
  s.name = name;
  if (const char* value = get_parameter(name)) {
    s.present = true;
    s.value = value;
  }
  return s;
}

// Whether two texts say the same: the same text, the same boolean word, or
// the same decimal number.
bool same_meaning(const fixed_setting& a, const fixed_setting& b) {
  if (a.present != b.present) return false;
  if (!a.present || a.value == b.value) return true;
  const int boolean = parse_boolean(a.value.c_str());
  if (boolean >= 0) return boolean == parse_boolean(b.value.c_str());
  // Only texts made wholly of these characters are compared as numbers, so "4" and "04" agree,
  // while "4x" matches nothing but the identical text.
  const char* digits = "+-0123456789 \t";
  return std::strspn(a.value.c_str(), digits) == a.value.size() &&
         std::strspn(b.value.c_str(), digits) == b.value.size() &&
         text_to_int(a.value.c_str()) == text_to_int(b.value.c_str());
}

vorlo::string shown(const fixed_setting& s) {
  return s.present ? "\"" + s.value + "\"" : vorlo::string("unset");
}

void restore(const fixed_setting& s) {
  if (s.present) {
    // The strings belong to the caller's list, which is gone once keep_fixed_settings returns, so
    // the database is told to make copies.
    add_parameter(s.name.c_str(), s.value.c_str(), copy_name | copy_value);
  } else {
    delete_parameter(s.name.c_str());
  }
}

}  // namespace

fixed_settings checkpoint_fixed_settings() {
  fixed_settings settings;
  settings.push_back(current(subpop_count_setting));
  for (int i = 0; i < parameter_count(); ++i) {
    const char* name = parameter_at(i).name;
    // The count setting was entered above even if unset; skipping it here prevents a second entry.
    if (std::strcmp(name, subpop_count_setting) != 0 && is_fixed(name))
      settings.push_back(current(name));
  }
  return settings;
}

void keep_fixed_settings(const fixed_settings& read, const char* checkpoint_name) {
  // Fixed settings that only the options set count as unset in the
  // checkpoint.
  fixed_settings checked = read;
  for (int i = 0; i < parameter_count(); ++i) {
    const char* name = parameter_at(i).name;
    if (!is_fixed(name)) continue;
    bool known = false;
    for (const fixed_setting& s : checked) known = known || s.name == name;
    if (!known) checked.push_back(fixed_setting{name, false, {}});
  }
  // Walks the list and not the database, because restore adds and deletes parameters on the way.
  for (const fixed_setting& s : checked) {
    const fixed_setting now = current(s.name.c_str());
    if (now.present == s.present && now.value == s.value) continue;
    // A mere difference in spelling, such as "04" for "4", is undone without a warning.
    if (!same_meaning(s, now)) {
      signal_error(msg_warning,
                   "\"%s\" is fixed by the checkpoint \"%s\": it stays %s; the value %s given "
                   "after it is ignored.",
                   s.name.c_str(), checkpoint_name, shown(s).c_str(), shown(now).c_str());
    }
    restore(s);
  }
}

}  // namespace vorlo
