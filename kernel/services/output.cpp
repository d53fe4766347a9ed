// The stream table, detail filtering, held text and the message routine.
#include "kernel/services/output.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "kernel/run/memory.h"
#include "kernel/services/parameters.h"

namespace vorlo {
namespace {

struct output_stream {
  int id;
  const char* extension;
  int reset_allowed;
  const char* mode;
  int autoflush;
  std::FILE* file;
  int is_open;
  vorlo::string pending_text;  // text written while the file was not open
};

constexpr int stream_count = 6;

output_stream stream_table[stream_count] = {
    {out_sys, ".sys", 0, "w", 1, nullptr, 0, {}},
    {out_gen, ".gen", 0, "w", 0, nullptr, 0, {}},
    {out_prg, ".prg", 0, "w", 0, nullptr, 0, {}},
    {out_stt, ".stt", 0, "w", 0, nullptr, 0, {}},
    {out_bst, ".bst", 1, "w", 0, nullptr, 0, {}},
    {out_his, ".his", 0, "w", 0, nullptr, 0, {}},
};

constexpr int default_detail_level = 50;
int detail_level = default_detail_level;
int quiet_mode = 0;

const char* const message_prefix[] = {"WARNING: ", "ERROR: ", "FATAL ERROR: "};

output_stream* find_stream(int id) {
  for (output_stream& s : stream_table) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

void release_text(vorlo::string& text) { vorlo::string().swap(text); }

// The base name is read from the database whenever a path is needed instead
// of being kept in a private copy: "output.basename" does not change once the
// files are open, and no copy is left over when the memory statistics are
// printed.
vorlo::string stream_path(const char* base_name, const output_stream& s) {
  vorlo::string path = base_name;
  path += s.extension;
  return path;
}

// Formats into a buffer of the message's own size, so no message is ever
// cut short, then hands the text to `use`. Short messages use the stack.
template <class Use>
void with_formatted(const char* format, std::va_list args, const char* suffix, Use use) {
  char small[4096];
  std::va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  if (length < 0) {
    va_end(again);
    use(format);  // an invalid conversion: show the format itself rather than nothing
    return;
  }
  std::size_t suffix_length = std::strlen(suffix);
  std::size_t needed = static_cast<std::size_t>(length) + suffix_length + 1;
  if (needed <= sizeof small) {
    std::memcpy(small + length, suffix, suffix_length + 1);
    va_end(again);
    use(small);
    return;
  }
  char* big = static_cast<char*>(mem_alloc(needed));
  std::vsnprintf(big, needed, format, again);
  va_end(again);
  std::memcpy(big + length, suffix, suffix_length + 1);
  use(big);
  mem_free(big);
}

bool reporting_out_of_memory = false;

// A stream whose file refused a write (a full disk) is reported once, while
// the base name is still known; the run goes on, as it does when a file
// cannot be opened.
bool write_failed[stream_count] = {};

void check_written(output_stream& s) {
  bool& failed = write_failed[&s - stream_table];
  if (failed || !s.is_open || std::ferror(s.file) == 0) return;
  failed = true;
  const char* base_name = get_parameter("output.basename");
  vorlo::string path = stream_path(base_name != nullptr ? base_name : "", s);
  signal_error(msg_error, "couldn't write output file \"%s\".", path.c_str());
}

void out_of_memory(std::size_t size) {
  if (reporting_out_of_memory) {
    std::fputs("FATAL ERROR: out of memory.\nexiting due to fatal error.\n", stderr);
    end_process(1);
  }
  reporting_out_of_memory = true;
  signal_error(msg_fatal, "out of memory (%zu bytes requested).", size);
}

}  // namespace

void initialize_output_streams() {
  for (output_stream& s : stream_table) release_text(s.pending_text);
  set_out_of_memory_handler(out_of_memory);
}

void open_output_streams() {
  const char* base_name = get_parameter("output.basename");
  if (base_name == nullptr) base_name = "";
  for (output_stream& s : stream_table) {
    if (s.is_open) continue;
    vorlo::string path = stream_path(base_name, s);
    s.file = std::fopen(path.c_str(), s.mode);
    if (s.file == nullptr) {
      signal_error(msg_error, "can't open output file \"%s\".", path.c_str());
      continue;
    }
    s.is_open = 1;
    if (!s.pending_text.empty()) {
      std::fwrite(s.pending_text.data(), 1, s.pending_text.size(), s.file);
      if (s.autoflush) std::fflush(s.file);
    }
    release_text(s.pending_text);
  }
  const char* detail = get_parameter("output.detail");
  if (detail != nullptr) set_detail_level(std::atoi(detail));
}

int output_stream_count() { return stream_count; }

const char* output_stream_extension(int slot) { return stream_table[slot].extension; }

void close_output_streams() {
  for (output_stream& s : stream_table) {
    if (s.is_open) std::fclose(s.file);
    s.file = nullptr;
    s.is_open = 0;
    release_text(s.pending_text);
  }
}

void flush_output_streams() {
  for (output_stream& s : stream_table) {
    if (s.is_open) std::fflush(s.file);
    check_written(s);
  }
}

void write_text(int id, int level, const char* text) {
  if (id == out_sys && !quiet_mode) {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
  if (detail_level < level) return;
  output_stream* s = find_stream(id);
  if (s == nullptr) return;
  if (s->is_open) {
    std::fputs(text, s->file);
    if (s->autoflush) std::fflush(s->file);
    check_written(*s);
  } else {
    s->pending_text += text;
  }
}

void write_message(int id, int level, const char* format, ...) {
  if (detail_level < level) return;
  std::va_list args;
  va_start(args, format);
  with_formatted(format, args, "", [&](const char* text) { write_text(id, level, text); });
  va_end(args);
}

namespace {

void write_error(message_kind kind, const char* format, std::va_list args) {
  with_formatted(format, args, "\n", [&](const char* text) {
    write_text(out_sys, 0, message_prefix[kind]);
    write_text(out_sys, 0, text);
  });
}

[[noreturn]] void exit_after_fatal_error() {
  std::fputs("exiting due to fatal error.\n", stderr);
  end_process(1);
}

}  // namespace

void signal_error(message_kind kind, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  write_error(kind, format, args);
  va_end(args);
  if (kind == msg_fatal) exit_after_fatal_error();
}

void fatal_error(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  write_error(msg_fatal, format, args);
  va_end(args);
  exit_after_fatal_error();
}

std::FILE* output_stream_file(int id) {
  output_stream* s = find_stream(id);
  return s != nullptr && s->is_open ? s->file : nullptr;
}

void close_output_stream(int id) {
  output_stream* s = find_stream(id);
  if (s == nullptr || !s->reset_allowed || !s->is_open) return;
  std::fflush(s->file);
  check_written(*s);
  std::fclose(s->file);
  s->file = nullptr;
  s->is_open = 0;
}

void reopen_output_stream(int id) {
  output_stream* s = find_stream(id);
  const char* base_name = get_parameter("output.basename");
  if (s == nullptr || !s->reset_allowed || s->is_open || base_name == nullptr) return;
  vorlo::string path = stream_path(base_name, *s);
  s->file = std::fopen(path.c_str(), s->mode);
  s->is_open = s->file != nullptr;
}

void set_detail_level(int level) {
  if (level >= 1 && level <= 100) detail_level = level;
}

int detail_at_least(int level) { return detail_level >= level ? 1 : 0; }

void set_quiet_mode(int quiet) { quiet_mode = quiet; }

#ifdef VORLO_FUZZ
namespace {
bool unwind_on_exit = false;
}  // namespace

void set_unwind_on_exit(bool unwind) { unwind_on_exit = unwind; }
#endif

void end_process(int status) {
  std::fflush(stdout);
#ifdef VORLO_FUZZ
  if (unwind_on_exit) {
    reporting_out_of_memory = false;
    throw process_exit{status};
  }
#endif
  std::exit(status);
}

}  // namespace vorlo
