// Parameter files: assignments, comments, continuation lines and the
// directives %ifdef, %ifndef, %endif, %define and %undefine, read into the
// parameter database.
#pragma once

namespace vorlo {

// Reads the whole file into the parameter database, or ends the run with a
// fatal error after reporting every syntax error in it.
void read_parameter_file(const char* path);

}  // namespace vorlo
