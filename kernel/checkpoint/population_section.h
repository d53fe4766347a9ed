// The population section of a checkpoint: every subpopulation with every
// individual, its flags, its fitness exactly to the bit (hex) and its trees in
// the tree text form. The statistics section stores its saved individuals in
// the same individual layout.
#pragma once

#include <cstdio>

#include "kernel/base/memory.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/tree.h"

namespace vorlo {

struct individual;
struct population;
struct program_layout;
struct checkpoint_reader;

// Individuals with one tree for each tree of `layout`.
void write_individual(std::FILE* file, const program_layout& layout, const individual& ind,
                      const erc_indexes_by_block& constants);
void write_subpopulation(std::FILE* file, const program_layout& layout, const population& pop,
                         const erc_indexes_by_block& constants);

// What reading trees needs, made once per checkpoint: the layout they follow
// (the run's, built from the checkpoint's parameters), the generation space
// the trees are read into, the constants by index, the same constants
// numbered by block (to write each tree read back in its text form and
// compare that with the file, so that nothing in a tree line goes
// unchecked), a scratch file for that text and the token buffer.
struct tree_text_reader {
  tree_text_reader(const program_layout& layout, generation_space& space,
                   const erc_blocks_by_index* constants);
  ~tree_text_reader();
  tree_text_reader(const tree_text_reader&) = delete;
  tree_text_reader& operator=(const tree_text_reader&) = delete;

  const program_layout& layout;
  generation_space& space;
  const erc_blocks_by_index* constants;
  erc_indexes_by_block numbering;
  std::FILE* scratch;  // none when no scratch file could be made
  vorlo::vector<char> buffer;
};

// Fills `ind`, whose tree array of the layout's tree_count empty trees
// already exists.
void read_individual(checkpoint_reader& reader, individual& ind, tree_text_reader& source);
population* read_subpopulation(checkpoint_reader& reader, tree_text_reader& source);

}  // namespace vorlo
