// The parameter section of a checkpoint: "parameter-count: %d\n", then per
// entry "#name = value\n", every newline inside a name or value followed by
// '+', so an entry that spans lines continues on lines that begin with '+'.
// The settings of the machine rather than of the run ("eval.threads") are
// left out.
#pragma once

#include <cstdio>

namespace vorlo {

struct checkpoint_reader;

void write_parameter_section(std::FILE* file);

// Reads the section in one pass, entering each entry into the parameter
// database (replacing entries of the same names) as it is read. A section
// that breaks the layout is a fatal error naming the file.
void read_parameter_section(checkpoint_reader& reader);

}  // namespace vorlo
