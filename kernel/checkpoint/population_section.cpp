// The population section of a checkpoint (see population_section.h).
//
// An individual takes 1 + tree_count lines: "needs_evaluation flags", then,
// for an evaluated individual, the three fitness values in decimal (for
// people) and hits, then the same three values in hex (what is read back);
// then per tree "t cell_count node_count" and the tree text. The three
// numbers before each tree check what the tree text reads back to.
#include "kernel/checkpoint/population_section.h"

#include <memory>

#include "kernel/checkpoint/checkpoint_io.h"
#include "kernel/population/population.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/function_sets.h"
#include "kernel/programs/tree.h"
#include "kernel/programs/tree_text.h"

namespace vorlo {

namespace {

// Smallest number of bytes an individual can take in the file: the first
// line "0 0 \n" and one line per tree " 0 1 1  x\n".
int min_individual_bytes(const program_layout& layout) { return 5 + 9 * layout.tree_count; }

void read_fitness(checkpoint_reader& reader, individual& ind) {
  vorlo::string decimals[3];
  for (vorlo::string& text : decimals) {
    text = read_decimal_text(reader);
    expect_char(reader, ' ');
  }
  ind.hits = read_int(reader);
  expect_char(reader, ' ');
  read_hex_triple(reader, ind.raw_fitness, ind.standardized_fitness, ind.adjusted_fitness);
  check_decimal(reader, decimals[0], ind.raw_fitness);
  check_decimal(reader, decimals[1], ind.standardized_fitness);
  check_decimal(reader, decimals[2], ind.adjusted_fitness);
}

// Without a scratch file only the line end after the tree is checked. The
// tree reader may or may not have taken the white space after the last name,
// so the line end is either next or just behind.
void expect_tree_line_end(checkpoint_reader& reader) {
  int c = std::getc(reader.file);
  if (c == '\n') return;
  if (c != EOF) std::ungetc(c, reader.file);
  long here = std::ftell(reader.file);
  if (here < 1 || std::fseek(reader.file, here - 1, SEEK_SET) != 0) checkpoint_corrupted(reader);
  expect_char(reader, '\n');
}

// The tree text from `start` to the line end must be exactly what the writer
// makes of the tree read: parentheses, blanks and constant numbers included.
void expect_written_form(checkpoint_reader& reader, tree_text_reader& source, const tree& result,
                         long start) {
  std::rewind(source.scratch);
  write_tree_text(result.cells, source.numbering, source.scratch);
  long length = std::ftell(source.scratch);
  std::rewind(source.scratch);
  if (length < 0 || std::fseek(reader.file, start, SEEK_SET) != 0) checkpoint_corrupted(reader);
  for (long i = 0; i < length; ++i) {
    if (read_char(reader) != std::getc(source.scratch)) checkpoint_corrupted(reader);
  }
  expect_char(reader, '\n');
}

void read_tree(checkpoint_reader& reader, int t, tree& result, tree_text_reader& source) {
  int number = read_int(reader);
  expect_char(reader, ' ');
  int cells = read_int(reader);
  expect_char(reader, ' ');
  int nodes = read_int(reader);
  expect_char(reader, ' ');
  long start = std::ftell(reader.file);
  reset_space(source.space);
  read_tree_text(source.layout, source.space, source.constants, reader.file, reader.file_name, t,
                 source.buffer.data(), checkpoint_token_length);
  tree_from_space(source.space, result);
  if (number != t || cells != result.cell_count || nodes != result.node_count) {
    checkpoint_corrupted(reader);
  }
  if (source.scratch != nullptr) {
    expect_written_form(reader, source, result, start);
  } else {
    expect_tree_line_end(reader);
  }
}

}  // namespace

void write_individual(std::FILE* file, const program_layout& layout, const individual& ind,
                      const erc_indexes_by_block& constants) {
  std::fprintf(file, "%d %d ", ind.needs_evaluation, ind.flags);
  if (ind.needs_evaluation == 0) {
    std::fprintf(file, "%lf %lf %lf %d ", ind.raw_fitness, ind.standardized_fitness,
                 ind.adjusted_fitness, ind.hits);
    write_hex_triple(file, ind.raw_fitness, ind.standardized_fitness, ind.adjusted_fitness);
  }
  std::fputc('\n', file);
  for (int t = 0; t < layout.tree_count; ++t) {
    const tree& tr = ind.trees[t];
    std::fprintf(file, "%d %d %d ", t, tr.cell_count, tr.node_count);
    write_tree_text(tr.cells, constants, file);
    std::fputc('\n', file);
  }
}

void write_subpopulation(std::FILE* file, const program_layout& layout, const population& pop,
                         const erc_indexes_by_block& constants) {
  std::fprintf(file, "size: %d\n", pop.size);
  std::fprintf(file, "next: %d\n", pop.next);
  for (int i = 0; i < pop.size; ++i) write_individual(file, layout, pop.individuals[i], constants);
}

tree_text_reader::tree_text_reader(const program_layout& trees, generation_space& into,
                                   const erc_blocks_by_index* blocks)
    : layout(trees),
      space(into),
      constants(blocks),
      scratch(std::tmpfile()),
      buffer(checkpoint_token_length + 1, '\0') {
  const int count = blocks != nullptr ? blocks->count : 0;
  if (count == 0) return;
  numbering.count = count;
  numbering.entries = static_cast<erc_index_entry*>(mem_alloc(sizeof(erc_index_entry) * count));
  for (int k = 0; k < count; ++k) numbering.entries[k] = {blocks->blocks[k], k};
  erc_sort_indexes(numbering);
}

tree_text_reader::~tree_text_reader() {
  if (scratch != nullptr) std::fclose(scratch);
  erc_free_indexes(numbering);
}

void read_individual(checkpoint_reader& reader, individual& ind, tree_text_reader& source) {
  ind.needs_evaluation = read_int(reader);
  expect_char(reader, ' ');
  ind.flags = read_int(reader);
  expect_char(reader, ' ');
  // An individual still to be evaluated carries no fitness: it keeps the
  // zeros of a new individual until its evaluation.
  if (ind.needs_evaluation == 0) read_fitness(reader, ind);
  expect_char(reader, '\n');
  for (int t = 0; t < source.layout.tree_count; ++t) read_tree(reader, t, ind.trees[t], source);
}

population* read_subpopulation(checkpoint_reader& reader, tree_text_reader& source) {
  int size = read_keyed_int(reader, "size:");
  if (size < 1 || !room_for(reader, size, min_individual_bytes(source.layout)))
    checkpoint_corrupted(reader);
  int next = read_keyed_int(reader, "next:");
  if (next < 0 || next > size) checkpoint_corrupted(reader);
  // Held so that a fatal error frees what was read.
  std::unique_ptr<population, void (*)(population*)> pop(allocate_population(source.layout, size),
                                                         free_population);
  pop->next = next;
  for (int i = 0; i < size; ++i) read_individual(reader, pop->individuals[i], source);
  return pop.release();
}

}  // namespace vorlo
