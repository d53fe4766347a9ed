// The constant section of a checkpoint: "erc-count: %d\n", then one line per
// block of the pool's used list, numbered from 0 in list order: "%d %d "
// (number, reference count), the value as 8 hex digits, and for people the
// terminal's name and the value as the terminal renders it ("- -" for a
// block that no terminal names).
#pragma once

#include <cstdio>

#include "kernel/programs/erc.h"

namespace vorlo {

// Writes the section of `pool`; returns the numbers given, by block, for the
// trees written after it.
erc_indexes_by_block erc_write_section(const erc_pool& pool, std::FILE* file);

// Reads the section into new blocks of `pool`; returns them by number. A
// malformed section is a fatal error naming `file_name`.
erc_blocks_by_index erc_read_section(erc_pool& pool, std::FILE* file, const char* file_name);

}  // namespace vorlo
