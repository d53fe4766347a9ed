// Continuing a run's report files in place (see resumed_reports.h).
#include "kernel/report/resumed_reports.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "kernel/base/memory.h"
#include "kernel/report/reports.h"
#include "kernel/services/output.h"

namespace vorlo {

namespace {

// The generation whose report begins with `line` (`previous` is the line
// before it, for reports whose number stands on their second line), or -1.
int gen_block(const string& line, const string&) {
  // Lets a resumed run go on writing its old report files. The report of the checkpointed
  // generation is first written again into temporary files, then searched for in each existing
  // file. A file that holds it is cut right after it and continued; one that doesn't is normally
  // kept under a new name and replaced. The block_start functions read a generation number from a
  // line, which shows where later generations begin. All files are read before any is changed,
  // because a match in one file influences what happens to the others.
  int generation = -1;
  char end = 0;
  // A character after the closing "===" raises the result to 2, and the line is refused.
  return std::sscanf(line.c_str(), "=== GENERATION %d ===%c", &generation, &end) == 1 ? generation
                                                                                      : -1;
}

int table_line(const string& line, const string&) {
  int generation = -1;
  char blank = 0;
  // The space after the number is required, so a line holding only "12" is no table line, while
  // "12 0 ..." gives 12.
  return std::sscanf(line.c_str(), "%d%c", &generation, &blank) == 2 && blank == ' ' ? generation
                                                                                     : -1;
}

int best_of_run_block(const string& line, const string& previous) {
  int generation = -1;
  // The number counts only directly below the heading.
  if (previous != "=== BEST-OF-RUN ===") return -1;
  return std::sscanf(line.c_str(), "      current generation: %d", &generation) == 1 ? generation
                                                                                     : -1;
}

struct report_file {
  int id;
  int (*block_start)(const string& line, const string& previous);
  bool starts_a_line_above;  // the report's first line is `previous`
};

// The order is shared: `scratch`, `reports` and `readings` are indexed by position in this table.
const report_file report_files[] = {
    {out_gen, gen_block, false},
    {out_prg, gen_block, false},
    {out_stt, table_line, false},
    {out_his, best_of_run_block, true},
};

// What a file holds, as far as the generation's report tells.
struct file_reading {
  bool exists = false;
  long size = 0;
  long report_end = -1;  // where the report written again ends in the file, or -1
  long later_start = 0;  // where the first later generation (or a cut-off line) begins
};

// Whether the file holds `text` at `offset`.
bool holds_at(std::FILE* file, long offset, const string& text) {
  if (std::fseek(file, offset, SEEK_SET) != 0) return false;
  for (char c : text) {
    if (std::getc(file) != static_cast<unsigned char>(c)) return false;
  }
  return true;
}

// Reads the file once, noting where `report` ends and where the first generation above
// `generation` starts. A missing file gives the default reading, with `exists` false.
file_reading read_report_file(const report_file& kind, const string& path, int generation,
                              const string& report) {
  file_reading r;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return r;
  r.exists = true;
  const string first_line = report.substr(0, report.find('\n') + 1);
  string line, previous;
  long line_start = 0, previous_start = 0, offset = 0;
  // While scanning, -1 means no later generation was met; at the end of the file it is replaced by
  // a real position.
  r.later_start = -1;
  for (int c = std::getc(file);; c = std::getc(file)) {
    if (c == EOF) {
      // A last line without its newline was cut off while being written.
      if (r.later_start < 0) r.later_start = line.empty() ? offset : line_start;
      break;
    }
    ++offset;
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    // For .his the cut must fall before the heading, one line above the number; otherwise a lone
    // heading would remain.
    if (r.later_start < 0 && kind.block_start(line, previous) > generation)
      r.later_start = kind.starts_a_line_above ? previous_start : line_start;
    // Comparing the first line is cheap and spares a full comparison at every other line.
    if (r.report_end < 0 && !report.empty() && line + "\n" == first_line) {
      const long resume_at = offset;
      if (holds_at(file, line_start, report)) r.report_end = line_start + report.size();
      // holds_at moved the file position, so the scan returns to the byte after the current line.
      std::fseek(file, resume_at, SEEK_SET);
    }
    previous.swap(line);
    line.clear();
    previous_start = line_start;
    line_start = offset;
  }
  r.size = offset;
  std::fclose(file);
  return r;
}

// The first free name NAME.1, NAME.2, ...; made by a link, which never
// replaces an existing file, where the file system allows links.
string keep_under_new_name(const string& path) {
  for (int k = 1;; ++k) {
    string kept = path + "." + string(std::to_string(k).c_str());
    // The file briefly has both names; removing the old one completes the move. A name already
    // taken makes link fail with EEXIST, and the next number is tried.
    if (link(path.c_str(), kept.c_str()) == 0) {
      std::remove(path.c_str());
      return kept;
    }
    if (errno == EEXIST) continue;
    std::error_code error;
    if (std::filesystem::exists(kept.c_str(), error) || error) continue;
    // Reached when link failed for another reason, such as a file system without hard links. Since
    // rename would replace an existing file, the name was checked first.
    if (std::rename(path.c_str(), kept.c_str()) == 0) return kept;
    return {};
  }
}

// Starts a new file for the stream, keeping the old one, if any, under a new
// name.
void start_anew(int id, const string& path, bool exists, int generation) {
  if (exists) {
    const string kept = keep_under_new_name(path);
    if (kept.empty()) {
      signal_error(msg_error,
                   "\"%s\" does not hold generation %d of this run and cannot be kept "
                   "under another name; it is left as it is.",
                   path.c_str(), generation);
      open_held_output_stream(id, true);
      return;
    }
    signal_error(msg_warning,
                 "\"%s\" does not hold generation %d of this run; it is kept as \"%s\" and a new "
                 "one is started.",
                 path.c_str(), generation, kept.c_str());
  }
  open_held_output_stream(id, false);
}

void continue_at(int id, const string& path, const file_reading& r, long end, int generation) {
  std::error_code error;
  // A file that already ends at `end` needs no cut and leaves `error` clear.
  if (end < r.size)
    std::filesystem::resize_file(path.c_str(), static_cast<std::uintmax_t>(end), error);
  if (error) {
    start_anew(id, path, true, generation);
    return;
  }
  write_message(out_sys, 30, "    continuing \"%s\" after generation %d.\n", path.c_str(),
                generation);
  open_held_output_stream(id, true);
}

// The generation's report as each report file got it.
void replay_into(run_statistics& statistics, int generation, subpop_set* set,
                 const report_settings& settings, string* reports) {
  // If any temporary file can't be made, nothing is replayed and every report stays empty, so no
  // file will be recognized.
  std::FILE* scratch[std::size(report_files)] = {};
  bool ready = true;
  for (std::size_t i = 0; i < std::size(report_files); ++i) {
    scratch[i] = std::tmpfile();
    ready = ready && scratch[i] != nullptr;
  }
  if (ready) {
    for (std::size_t i = 0; i < std::size(report_files); ++i)
      redirect_output_stream(report_files[i].id, scratch[i]);
    replay_generation_report(statistics, generation, set, settings);
    // The streams must let go of the temporary files before these are read and closed below.
    for (const report_file& kind : report_files) redirect_output_stream(kind.id, nullptr);
  }
  for (std::size_t i = 0; i < std::size(report_files); ++i) {
    if (scratch[i] == nullptr) continue;
    std::rewind(scratch[i]);
    for (int c = std::getc(scratch[i]); ready && c != EOF; c = std::getc(scratch[i]))
      reports[i].push_back(static_cast<char>(c));
    std::fclose(scratch[i]);
  }
}

}  // namespace

void continue_report_files(run_statistics& statistics, int generation, subpop_set* set,
                           const report_settings& settings) {
  // Unless all four streams are held, nothing is touched.
  for (const report_file& kind : report_files)
    if (!output_stream_held(kind.id)) return;
  constexpr std::size_t count = std::size(report_files);
  string reports[count];
  replay_into(statistics, generation, set, settings, reports);
  file_reading readings[count];
  bool recognized = false;
  for (std::size_t i = 0; i < count; ++i) {
    readings[i] = read_report_file(report_files[i], output_stream_path(report_files[i].id),
                                   generation, reports[i]);
    recognized = recognized || readings[i].report_end >= 0;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const int id = report_files[i].id;
    const string path = output_stream_path(id);
    const file_reading& r = readings[i];
    if (r.report_end >= 0) {
      continue_at(id, path, r, r.report_end, generation);
    } else if (r.exists && reports[i].empty() && (recognized || r.size == 0)) {
      continue_at(id, path, r, r.later_start, generation);
    } else {
      start_anew(id, path, r.exists, generation);
    }
  }
  const string best = output_stream_path(out_bst);
  std::error_code error;
  const bool best_exists = std::filesystem::exists(best.c_str(), error);
  // The replay writes nothing for .bst, so there is no text to compare; a match in another file
  // decides whether it is kept.
  if (best_exists && recognized) {
    open_held_output_stream(out_bst, true);
  } else {
    start_anew(out_bst, best, best_exists, generation);
  }
}

}  // namespace vorlo
