// The population section of a checkpoint: every subpopulation with every
// individual, its flags, its fitness exactly to the bit (hex) and its trees in
// the tree text form. The statistics section stores its saved individuals in
// the same individual layout.
#pragma once

#include <cstdio>

namespace vorlo {

struct individual;
struct population;
struct erc_index_table;
struct erc_blocks;
struct checkpoint_reader;

void write_individual(std::FILE* file, const individual& ind, const erc_index_table& constants);
void write_subpopulation(std::FILE* file, const population& pop, const erc_index_table& constants);

// Fills `ind`, whose tree array of tree_count empty trees already exists.
// `buffer` holds checkpoint_token_length characters plus the terminator.
void read_individual(checkpoint_reader& reader, individual& ind, const erc_blocks* constants,
                     char* buffer);
population* read_subpopulation(checkpoint_reader& reader, const erc_blocks* constants);

}  // namespace vorlo
