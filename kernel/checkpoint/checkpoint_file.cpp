// The checkpoint file as a whole: header, global section (generation and
// generator state), parameter, erc, population, application and statistics
// sections in that order, and what a restart restores in which order.
//
// Every section has its writer and reader beside this file; only the
// application section belongs to the application's hooks.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/checkpoint/checkpoint.h"
#include "kernel/checkpoint/checkpoint_io.h"
#include "kernel/checkpoint/erc_section.h"
#include "kernel/checkpoint/parameter_section.h"
#include "kernel/checkpoint/population_section.h"
#include "kernel/checkpoint/random_section.h"
#include "kernel/checkpoint/statistics_section.h"
#include "kernel/population/population.h"
#include "kernel/programs/program_storage.h"
#include "kernel/report/stats.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"
#include "kernel/services/random.h"
#include "kernel/services/replace_file.h"

namespace vorlo {

namespace {

constexpr const char* magic_line = "vorlo1.0\n";
constexpr const char* id_line = "id: vorlo v1.0 checkpoint file\n";

void write_time_stamp(std::FILE* file) {
  std::time_t now = std::time(nullptr);
  char text[64] = "";
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", local);
  }
  std::fprintf(file, "checkpoint-written: %s\n", text);
}

void write_contents(std::FILE* file, const checkpoint_contents& contents) {
  const program_layout& layout = contents.layout;
  const subpop_set& subpops = contents.subpops;
  std::fputs(magic_line, file);
  std::fputs(id_line, file);
  write_time_stamp(file);
  std::fputs("section: global\n", file);
  std::fprintf(file, "generation: %d\n", contents.generation);
  write_random_state(file, run_random);
  std::fputs("section: parameter\n", file);
  write_parameter_section(file);
  std::fputs("section: erc\n", file);
  erc_indexes_by_block constants = erc_write_section(contents.constants, file);
  std::fputs("section: population\n", file);
  std::fprintf(file, "subpop-count: %d\n", subpops.subpop_count);
  for (int i = 0; i < subpops.subpop_count; ++i) {
    std::fprintf(file, "subpop: %d\n", i);
    write_subpopulation(file, layout, *subpops.populations[i], constants);
  }
  std::fputs("section: application\n", file);
  application().save_state(file);
  std::fputs("section: statistics\n", file);
  write_statistics_section(file, layout, contents.statistics, subpops.subpop_count, constants);
  erc_free_indexes(constants);
}

// Sections are entered by their header line; the name is what a corruption
// message reports.
void enter_section(checkpoint_reader& reader, const char* name) {
  expect_text(reader, "section: ");
  reader.section = name;
  expect_text(reader, name);
  expect_char(reader, '\n');
}

void read_header(checkpoint_reader& reader) {
  // The magic line is compared whole, newline included, within the length of
  // a line the format allows.
  char line[256];
  int length = 0;
  for (int c = std::getc(reader.file); c != EOF && length < 254; c = std::getc(reader.file)) {
    line[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[length] = '\0';
  if (std::strcmp(line, magic_line) != 0) {
    fatal_error("\"%s\" is not a vorlo v1.0 checkpoint file.", reader.file_name);
  }
  reader.section = "header";
  expect_text(reader, id_line);
  expect_text(reader, "checkpoint-written:");
  int c = read_char(reader);
  while (c == ' ') c = read_char(reader);
  std::ungetc(c, reader.file);
  vorlo::string stamp = read_line(reader);
  write_message(out_sys, 30, "    checkpoint timestamp: [%s].\n", stamp.c_str());
}

int read_global_section(checkpoint_reader& reader) {
  enter_section(reader, "global");
  int generation = read_keyed_int(reader, "generation:");
  if (generation < 0) checkpoint_corrupted(reader);
  read_random_state(reader, run_random);
  return generation;
}

void read_parameters_and_build_function_sets(checkpoint_reader& reader, program_layout& layout) {
  enter_section(reader, "parameter");
  read_parameter_section(reader);
  build_layout(layout);
}

// The new set goes to `subpops` before its first subpopulation is read, so
// that its owner holds whatever has been read.
void read_population_section(checkpoint_reader& reader, tree_text_reader& source,
                             subpop_set*& subpops) {
  enter_section(reader, "population");
  int count = read_keyed_int(reader, "subpop-count:");
  // Every subpopulation takes its "subpop:", "size:" and "next:" lines.
  if (count < 1 || !room_for(reader, count, 24)) checkpoint_corrupted(reader);
  // The exchange plan and the breeding tables are built from the parameters,
  // so they must describe the same number of subpopulations.
  const char* declared = get_parameter("multiple.subpops");
  if (declared != nullptr && text_to_int(declared) != count) checkpoint_corrupted(reader);
  subpops = allocate_subpop_set(count);
  for (int i = 0; i < count; ++i) {
    if (read_keyed_int(reader, "subpop:") != i) checkpoint_corrupted(reader);
    subpops->populations[i] = read_subpopulation(reader, source);
  }
}

// The counts in the erc section must be the number of stored trees that
// refer to each constant; recounting them from the trees just read catches a
// file whose counts would free a constant still in use, or keep one forever.
void check_constant_counts(checkpoint_reader& reader, const program_layout& layout,
                           const erc_blocks_by_index& constants, const subpop_set& subpops,
                           const run_statistics& statistics) {
  if (constants.count == 0) return;
  reader.section = "erc";
  vorlo::vector<int> file_counts;
  for (int k = 0; k < constants.count; ++k) {
    erc_block* block = constants.blocks[k];
    if (block == nullptr) checkpoint_corrupted(reader);
    file_counts.push_back(block->refcount);
    block->refcount = 0;
  }
  for (int i = 0; i < subpops.subpop_count; ++i) {
    const population& pop = *subpops.populations[i];
    for (int j = 0; j < pop.size; ++j) reference_constants(layout, pop.individuals[j], +1);
  }
  for (saved_individual* s = statistics.saved_list->link; s != nullptr; s = s->link)
    reference_constants(layout, *s->individual_copy, +1);
  for (int k = 0; k < constants.count; ++k) {
    if (constants.blocks[k]->refcount != file_counts[k]) checkpoint_corrupted(reader);
  }
}

// A constant's line names its terminal and shows its value as the terminal
// renders it. Written again from the loaded constants (which lead the pool's
// used list in file order), each line must come out as it stands in the file,
// so a changed value is caught. A constant that no tree refers to has no
// terminal to render it; only its number, count and value are compared, and
// it is collected anyway.
void check_constant_lines(checkpoint_reader& reader, const erc_pool& pool,
                          const erc_blocks_by_index& constants, long section_start) {
  if (constants.count == 0) return;
  checkpoint_reader written{std::tmpfile(), "", "erc", 0};
  if (written.file == nullptr) return;
  erc_indexes_by_block numbering = erc_write_section(pool, written.file);
  erc_free_indexes(numbering);
  std::rewind(written.file);
  long resume_at = std::ftell(reader.file);
  std::fseek(reader.file, section_start, SEEK_SET);
  read_line(written);  // the count lines differ when the pool held other constants
  read_line(reader);
  for (int k = 0; k < constants.count; ++k) {
    vorlo::string expected = read_line(written);
    vorlo::string stored = read_line(reader);
    bool unnamed = constants.blocks[k]->function == nullptr;
    std::size_t compared = unnamed ? expected.rfind(" - -") : expected.size();
    if (compared == vorlo::string::npos || stored.size() < compared ||
        (!unnamed && stored.size() != compared) ||
        stored.compare(0, compared, expected, 0, compared) != 0) {
      std::fclose(written.file);
      checkpoint_corrupted(reader);
    }
  }
  std::fclose(written.file);
  std::fseek(reader.file, resume_at, SEEK_SET);
}

// What checkpoint_read holds while it reads, given back when a fatal error
// unwinds through it: the file, the constants table and the subpopulations
// read so far.
struct read_holdings {
  checkpoint_reader reader;
  erc_blocks_by_index constants;
  subpop_set* subpops = nullptr;
  read_holdings() = default;
  read_holdings(const read_holdings&) = delete;
  read_holdings& operator=(const read_holdings&) = delete;
  ~read_holdings() {
    erc_free_blocks_by_index(constants);
    free_subpop_set(subpops);
    if (reader.file != nullptr) std::fclose(reader.file);
  }
};

}  // namespace

bool checkpoint_write(const checkpoint_contents& contents, const checkpoint_settings& settings,
                      const char* file_name) {
  // An interrupted run leaves no half-written file under a checkpoint's name.
  if (!replace_file(file_name, "wb", [&](std::FILE* file) { write_contents(file, contents); })) {
    signal_error(msg_error, "couldn't write checkpoint \"%s\"; skipping.", file_name);
    return false;
  }
  write_message(out_sys, 20, "    population checkpointed: \"%s\".\n", file_name);
  if (settings.compress_asked) {
    write_message(out_sys, 20, "    checkpoint compression unavailable.\n");
  }
  return true;
}

int checkpoint_read(const char* file_name, program_layout& layout, subpop_set** subpops,
                    run_statistics& statistics, program_storage& storage) {
  read_holdings held;
  checkpoint_reader& reader = held.reader;
  if (open_checkpoint_input(reader, file_name) == nullptr) {
    fatal_error("couldn't read checkpoint \"%s\".", file_name);
  }
  write_message(out_sys, 30, "reading from checkpoint \"%s\".\n", file_name);
  read_header(reader);
  int generation = read_global_section(reader);
  read_parameters_and_build_function_sets(reader, layout);

  enter_section(reader, "erc");
  long erc_start = std::ftell(reader.file);
  held.constants = erc_read_section(storage.constants, reader.file, file_name);
  {
    // Trees stand in the population and statistics sections.
    tree_text_reader trees(layout, storage.spaces[0], &held.constants);
    read_population_section(reader, trees, held.subpops);

    enter_section(reader, "application");
    application().restore_state(reader.file);

    enter_section(reader, "statistics");
    read_statistics_section(reader, statistics, generation, held.subpops->subpop_count, trees);
  }
  if (std::getc(reader.file) != EOF) checkpoint_corrupted(reader);

  check_constant_counts(reader, layout, held.constants, *held.subpops, statistics);
  check_constant_lines(reader, storage.constants, held.constants, erc_start);
  // Constants that no tree refers to are collected at once, so that a
  // checkpoint written right after the restart is complete.
  erc_collect(storage.constants);
  write_message(out_sys, 30, "population read from checkpoint \"%s\".\n", file_name);
  *subpops = held.subpops;
  held.subpops = nullptr;
  return generation;
}

}  // namespace vorlo
