// The stream table, detail filtering, held text, the message routines and
// the count of the writes that failed.
#include "kernel/services/output.h"

#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>

#include "kernel/base/memory.h"
#include "kernel/services/parameters.h"
#include "kernel/services/run_end.h"
#include "kernel/services/text_codec.h"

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
  long failed_writes;          // opening, writes and flushes the file did not take
};

constexpr int stream_count = 6;

output_stream stream_table[stream_count] = {
    {out_sys, ".sys", 0, "w", 1, nullptr, 0, {}, 0},
    {out_gen, ".gen", 0, "w", 0, nullptr, 0, {}, 0},
    {out_prg, ".prg", 0, "w", 0, nullptr, 0, {}, 0},
    {out_stt, ".stt", 0, "w", 0, nullptr, 0, {}, 0},
    {out_bst, ".bst", 1, "w", 0, nullptr, 0, {}, 0},
    {out_his, ".his", 0, "w", 0, nullptr, 0, {}, 0},
};

constexpr int default_detail_level = 50;
int detail_level = default_detail_level;
int quiet_mode = 0;
// Where the held .sys text stopped being shown on standard output.
std::size_t quiet_text_start = 0;
message_relay relay = nullptr;  // set: nothing is written, messages go here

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

// Set for a resumed run: the .sys file is appended to, the other streams
// wait for open_held_output_stream.
bool continuing_run = false;

// Writes that failed, for the line that ends the run: those of the streams
// are counted in their slots, those of other files (checkpoints) here, with
// the first and the last of their names. The names are kept in fixed room,
// not in counted memory, since the line comes after the memory statistics.
constexpr std::size_t name_room = 4096;
struct other_failures {
  long count = 0;
  char first[name_room] = {};
  char last[name_room] = {};
};
other_failures other_failed_writes;
// The base name of the stream files, for naming them in that line after the
// parameters are gone.
char stream_base_name[name_room] = {};
// Whether "output.basename" was set when the streams opened: a rewritten
// stream is reopened only then, under the name read at that time.
bool stream_base_named = false;

// A stream whose file refused a write (a full disk) is reported at its
// first failure; every failure is counted, and the run goes on, as it does
// when a file cannot be opened.
void count_failed_write(output_stream& s) {
  if (s.failed_writes++ > 0) return;
  vorlo::string path = stream_path(stream_base_name, s);
  signal_error(msg_error, "couldn't write output file \"%s\".", path.c_str());
}

void check_written(output_stream& s) {
  if (!s.is_open || std::ferror(s.file) == 0) return;
  std::clearerr(s.file);
  count_failed_write(s);
}

// A stream that is rewritten is not opened again with truncation: its file
// is written over from its start and cut to the new text's length when it
// is closed. Opening a file with truncation and closing it makes some file
// systems (ext4, for a file truncated to nothing) write it out at the close,
// a wait of a fraction of a millisecond for every report.
void end_rewrite(output_stream& s) {
  std::fflush(s.file);
  check_written(s);
  const off_t length = ftello(s.file);
  if (length < 0 || ftruncate(fileno(s.file), length) != 0) count_failed_write(s);
}

// True when the .sys file has failed to open or refused a write, so that
// what is written to it from then on reaches no file.
bool log_file_lost() { return stream_table[out_sys].failed_writes > 0; }

void out_of_memory(std::size_t size) {
  if (reporting_out_of_memory) {
    std::fputs("FATAL ERROR: out of memory.\nexiting due to fatal error.\n", stderr);
    end_run(1);
  }
  reporting_out_of_memory = true;
  fatal_error("out of memory (%zu bytes requested).", size);
}

}  // namespace

void initialize_output_streams() {
  for (output_stream& s : stream_table) release_text(s.pending_text);
  continuing_run = false;
  reporting_out_of_memory = false;
  set_out_of_memory_handler(out_of_memory);
}

namespace {

void open_stream_file(output_stream& s, const char* mode) {
  vorlo::string path = stream_path(stream_base_name, s);
  s.file = std::fopen(path.c_str(), mode);
  if (s.file == nullptr) {
    s.failed_writes += 1;
    signal_error(msg_error, "can't open output file \"%s\".", path.c_str());
    return;
  }
  s.is_open = 1;
  if (!s.pending_text.empty()) {
    std::fwrite(s.pending_text.data(), 1, s.pending_text.size(), s.file);
    if (s.autoflush) std::fflush(s.file);
  }
  release_text(s.pending_text);
}

// "output.detail" is a whole integer; a level outside 1 to 100 then leaves
// the detail as it is (set_detail_level).
int detail_setting(const char* text) {
  int level = 0;
  const char* end = nullptr;
  if (!read_leading_int(text, required_decimal, &level, &end) || *end != '\0') {
    fatal_error("\"output.detail\" must be an integer, not \"%s\".", text);
  }
  return level;
}

}  // namespace

void continue_output_streams() { continuing_run = true; }

void open_output_streams() {
  const char* base_name = get_parameter("output.basename");
  stream_base_named = base_name != nullptr;
  if (base_name == nullptr) base_name = "";
  std::snprintf(stream_base_name, sizeof stream_base_name, "%s", base_name);
  for (output_stream& s : stream_table) {
    if (s.is_open) continue;
    if (!continuing_run) {
      open_stream_file(s, s.mode);
    } else if (s.id == out_sys) {
      open_stream_file(s, "a");
    }
  }
  if (const char* detail = get_parameter("output.detail")) set_detail_level(detail_setting(detail));
}

void open_held_output_stream(int id, bool continued) {
  output_stream* s = find_stream(id);
  if (s == nullptr || s->is_open) return;
  if (!continued) {
    open_stream_file(*s, s->mode);
    return;
  }
  // The file holds what the run wrote before, its set-up lines among them.
  release_text(s->pending_text);
  if (!s->reset_allowed) open_stream_file(*s, "a");
}

vorlo::string output_stream_path(int id) {
  const output_stream* s = find_stream(id);
  return s != nullptr ? stream_path(stream_base_name, *s) : vorlo::string();
}

bool output_stream_held(int id) {
  const output_stream* s = find_stream(id);
  return continuing_run && s != nullptr && !s->is_open;
}

void redirect_output_stream(int id, std::FILE* file) {
  output_stream* s = find_stream(id);
  if (s == nullptr || (file != nullptr && !output_stream_held(id))) return;
  s->file = file;
  s->is_open = file != nullptr;
}

int output_stream_count() { return stream_count; }

const char* output_stream_extension(int slot) { return stream_table[slot].extension; }

void close_output_streams() {
  for (output_stream& s : stream_table) {
    if (s.is_open && s.reset_allowed) end_rewrite(s);
    if (s.is_open) std::fclose(s.file);
    s.file = nullptr;
    s.is_open = 0;
    release_text(s.pending_text);
  }
  stream_base_named = false;
}

void flush_output_streams() {
  for (output_stream& s : stream_table) {
    if (s.is_open) std::fflush(s.file);
    check_written(s);
  }
}

void write_text(int id, int level, const char* text) {
  if (relay != nullptr) return;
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
    // Held in memory; once its file has failed to open, this is a failed write.
    if (s->failed_writes > 0) s->failed_writes += 1;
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

void write_message_to_both(int first, int second, int level, const char* format, ...) {
  if (detail_level < level) return;
  std::va_list args;
  va_start(args, format);
  with_formatted(format, args, "", [&](const char* text) {
    write_text(first, level, text);
    write_text(second, level, text);
  });
  va_end(args);
}

namespace {

// In quiet mode a message that the .sys file cannot take would reach no
// one, so it goes to standard error as well.
void write_error(message_kind kind, const char* format, std::va_list args) {
  with_formatted(format, args, "\n", [&](const char* text) {
    if (relay != nullptr) {
      relay(kind, text);
      return;
    }
    write_text(out_sys, 0, message_prefix[kind]);
    write_text(out_sys, 0, text);
    if (quiet_mode && log_file_lost()) {
      std::fputs(message_prefix[kind], stderr);
      std::fputs(text, stderr);
    }
  });
}

// The text of a fatal error on a thread that works for another, in memory of
// its own: the counting allocator belongs to the run's thread.
std::string deferred_text(const char* format, std::va_list args) {
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text = length < 0 ? format : std::string(static_cast<std::size_t>(length), '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// Writes a fatal error's message; where fatal errors are deferred, returns
// its text instead.
std::string take_fatal_error(const char* format, std::va_list args) {
  if (fatal_errors_deferred_here()) return deferred_text(format, args);
  write_error(msg_fatal, format, args);
  return {};
}

[[noreturn]] void end_after_fatal_error(std::string deferred) {
  if (fatal_errors_deferred_here()) throw deferred_fatal_error{std::move(deferred)};
  // A process that relays its messages leaves telling them to the one it
  // relays them to.
  if (relay != nullptr) end_run(1);
  // In quiet mode the text held until the files open, the reason for the
  // error among it, would be lost; what was shown before -q is not repeated.
  const output_stream& sys = stream_table[out_sys];
  if (quiet_mode && !sys.is_open && !log_file_lost() && sys.pending_text.size() > quiet_text_start)
    std::fwrite(sys.pending_text.data() + quiet_text_start, 1,
                sys.pending_text.size() - quiet_text_start, stderr);
  std::fputs("exiting due to fatal error.\n", stderr);
  end_run(1);
}

}  // namespace

void signal_error(message_kind kind, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  if (kind == msg_fatal) {
    std::string deferred = take_fatal_error(format, args);
    va_end(args);
    end_after_fatal_error(std::move(deferred));
  }
  write_error(kind, format, args);
  va_end(args);
}

void fatal_error(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string deferred = take_fatal_error(format, args);
  va_end(args);
  end_after_fatal_error(std::move(deferred));
}

std::FILE* output_stream_file(int id) {
  output_stream* s = find_stream(id);
  return s != nullptr && s->is_open ? s->file : nullptr;
}

void close_output_stream(int id) {
  output_stream* s = find_stream(id);
  if (s == nullptr || !s->reset_allowed || !s->is_open) return;
  end_rewrite(*s);
  std::fclose(s->file);
  s->file = nullptr;
  s->is_open = 0;
}

void reopen_output_stream(int id) {
  output_stream* s = find_stream(id);
  if (s == nullptr || !s->reset_allowed || s->is_open || !stream_base_named) return;
  vorlo::string path = stream_path(stream_base_name, *s);
  s->file = std::fopen(path.c_str(), "r+");
  if (s->file == nullptr) s->file = std::fopen(path.c_str(), s->mode);
  s->is_open = s->file != nullptr;
  if (!s->is_open) s->failed_writes += 1;
}

void note_failed_write(const char* file_name) {
  other_failures& f = other_failed_writes;
  if (f.count++ == 0) std::snprintf(f.first, sizeof f.first, "%s", file_name);
  std::snprintf(f.last, sizeof f.last, "%s", file_name);
}

long report_failed_writes() {
  flush_output_streams();
  long total = other_failed_writes.count;
  vorlo::string files;
  auto list = [&](const char* name, long count) {
    char times[32];
    std::snprintf(times, sizeof times, " (%ld)", count);
    if (!files.empty()) files += ", ";
    (files += name) += times;
  };
  for (const output_stream& s : stream_table) {
    if (s.failed_writes == 0) continue;
    total += s.failed_writes;
    list(stream_path(stream_base_name, s).c_str(), s.failed_writes);
  }
  const other_failures& f = other_failed_writes;
  if (f.count > 0) {
    vorlo::string names = f.first;
    if (std::strcmp(f.first, f.last) != 0) (names += " ... ") += f.last;
    list(names.c_str(), f.count);
  }
  if (total == 0) return 0;
  char count[32];
  std::snprintf(count, sizeof count, "%ld", total);
  vorlo::string line = count;
  ((line += " write(s) failed, to ") += files) += "; the run's output is incomplete.";
  signal_error(msg_error, "%s", line.c_str());
  // In quiet mode this is the only word the console gets of it.
  if (quiet_mode && !log_file_lost())
    std::fprintf(stderr, "%s%s\n", message_prefix[msg_error], line.c_str());
  return total;
}

void set_detail_level(int level) {
  if (level >= 1 && level <= 100) detail_level = level;
}

int detail_at_least(int level) { return detail_level >= level ? 1 : 0; }

void set_quiet_mode(int quiet) {
  if (quiet && !quiet_mode) quiet_text_start = stream_table[out_sys].pending_text.size();
  quiet_mode = quiet;
}

void relay_messages_only(message_relay to) { relay = to; }

}  // namespace vorlo
