// The output streams and the message routines. The streams are the
// process's, not a field of the run: applications and every layer write to
// them by their ids (write_message(out_bst, ...)), and the fatal error route
// must reach the run log from wherever it is raised. A run brings them up at
// its start-up and closes them at its end (kernel/run/run.h); after a fatal
// error the run's boundary closes them (run_end.h).
//
// Each stream is a file named by the base name ("output.basename") and the
// stream's extension. Every text carries a detail level and is written only
// when "output.detail" is at least that level; the .sys stream is echoed to
// standard output unless -q was given. Text written before the files are
// opened is held and written first when they open. Warnings and errors go
// through signal_error, fatal errors through fatal_error; with -q, messages
// that would reach no one (the text held when a fatal error comes before the
// .sys file opens, every message once that file has failed) go to standard
// error. Every write that fails is counted, and a run that lost any output
// says so at its end.
#pragma once

#include <cstdio>

#include "kernel/base/memory.h"

namespace vorlo {

enum output_stream_id : int {
  out_sys = 0,  // run log, echoed to standard output
  out_gen = 1,
  out_prg = 2,
  out_stt = 3,
  out_bst = 4,  // may be closed and reopened to rewrite it
  out_his = 5,
};

enum message_kind : int {
  msg_warning = 0,
  msg_error = 1,
  msg_fatal = 2,
};

void initialize_output_streams();
// Opens every stream's file (reporting each one that cannot be opened),
// writes its held text, then reads "output.detail" (a value that is not an
// integer is a fatal error).
void open_output_streams();

// A resumed run continues the files of the run it resumes: called before
// open_output_streams, it has the .sys file appended to, and every other
// stream held closed, collecting its text, until open_held_output_stream
// says how its file goes on.
void continue_output_streams();
// Opens a held stream: with `continued`, its file already holds the run up to
// where it resumes (set-up lines included), so the held text is dropped and
// the file appended to (a stream that is rewritten for every report stays
// closed until its next report reopens it); otherwise the file is opened as
// on a fresh run and gets the held text first.
void open_held_output_stream(int id, bool continued);
// Whether a stream is held by continue_output_streams and not yet opened.
bool output_stream_held(int id);
// The file name of a stream: the base name and the extension.
vorlo::string output_stream_path(int id);
// Points a held stream at `file` (a scratch file) so that what is written to
// it can be compared with its file; null puts it back to holding.
void redirect_output_stream(int id, std::FILE* file);
void close_output_streams();
void flush_output_streams();

void write_text(int id, int level, const char* text);
void write_message(int id, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same text to two streams, formatted once (a report kept in two files).
void write_message_to_both(int first, int second, int level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Writes "WARNING: " or "ERROR: " and the message on .sys. A warning or an
// error never stops the run; msg_fatal is taken as fatal_error (for
// applications that report fatal errors this way).
void signal_error(message_kind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The one route of every fatal error: writes "FATAL ERROR: " and the message
// on .sys and "exiting due to fatal error." on standard error, then ends the
// run with status 1 (end_run in run_end.h), without tear-down of what the
// run holds beyond the owners that unwind.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The streams in use, in slot order, by their extensions (".sys", ...): the
// names of the run's files.
int output_stream_count();
const char* output_stream_extension(int slot);

// The open file of a stream, or null.
std::FILE* output_stream_file(int id);
// Only for streams that allow it (out_bst): close, and reopen to rewrite the
// file. The text written after a reopen is the whole file once the stream
// is closed again (it is written over the old text, then the file is cut).
void close_output_stream(int id);
void reopen_output_stream(int id);

// Counts a write to a file other than the streams' (a checkpoint) that
// failed, for the line that ends the run.
void note_failed_write(const char* file_name);
// Ends a run whose output failed anywhere (a file that could not be opened,
// a write or flush the file refused, a checkpoint not written) with an error
// saying how many writes failed and to which files; returns that number, 0
// when nothing failed (and nothing is written).
long report_failed_writes();

// Accepts 1 to 100; anything else leaves the level unchanged.
void set_detail_level(int level);
int detail_at_least(int level);
void set_quiet_mode(int quiet);

// For a process that helps a run without being it (an evaluation rank): it
// writes nothing, neither files nor standard output, and every message of
// signal_error (its kind and its text, without the prefix) goes to `relay`.
using message_relay = void (*)(message_kind kind, const char* text);
void relay_messages_only(message_relay relay);

}  // namespace vorlo
