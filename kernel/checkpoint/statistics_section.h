// The statistics section of a checkpoint, last in the file: the saved best
// individuals (each with its reference count) and the run_stats records,
// whose bestn entries name saved individuals by their position in the list.
// Reading it stands in for stats_init_run on a resumed run.
#pragma once

#include <cstdio>

namespace vorlo {

struct erc_index_table;
struct checkpoint_reader;
struct tree_source;

void write_statistics_section(std::FILE* file, int subpop_count, const erc_index_table& constants);
// Recreates run_stats and the saved list exactly as they were written, for a
// checkpoint of `generation`.
void read_statistics_section(checkpoint_reader& reader, int generation, int subpop_count,
                             tree_source& source);

}  // namespace vorlo
