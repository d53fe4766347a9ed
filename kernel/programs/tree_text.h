// Trees as text: the indented printed form of the reports, the one-line tree
// text form of checkpoints, and the two readers (checkpoint trees and "load"
// files of saved trees). Readers append to a generation space; the structure
// comes from the arities of the names read, never from parentheses.
#pragma once

#include <cstdio>

#include "kernel/programs/tree.h"

namespace vorlo {

struct individual;
struct erc_indexes_by_block;
struct erc_blocks_by_index;

// Token buffer sizes of the two readers (characters, terminator excluded).
inline constexpr int checkpoint_token_length = 255;
inline constexpr int load_token_length = 2048;

void print_tree(const tree_cell* first, std::FILE* file);
// "%s:" with the name of each tree of `layout`, then the tree.
void print_individual(const program_layout& layout, const individual& ind, std::FILE* file);

// The tree text form; ERC terminals as name:index from `constants`. Trees of
// any depth are written.
void write_tree_text(const tree_cell* first, const erc_indexes_by_block& constants,
                     std::FILE* file);

// Reads one tree of `layout`'s tree number `tree` in the tree text form and
// appends its cells to `space`. `constants` (may be null) resolves name:index references.
// `buffer` holds buffer_length characters plus the terminator. Unknown names,
// over-long tokens, missing constants and a premature end of file are fatal
// errors naming `file_name`. Trees of any depth are read. Returns the tree's
// node count.
int read_tree_text(const program_layout& layout, generation_space& space,
                   const erc_blocks_by_index* constants, std::FILE* file, const char* file_name,
                   int tree, char* buffer, int buffer_length);

// The "load" reader: one tree of a file of trees (tree text or printed form).
// With `first_call` set it first skips to the next "(", wrapping around to
// the start of the file once. Traces each lookup on standard error. Refuses
// ill-typed trees and constants.
void read_saved_tree(const program_layout& layout, generation_space& space, std::FILE* file,
                     const char* file_name, int tree, char* buffer, int buffer_length,
                     bool first_call);

}  // namespace vorlo
