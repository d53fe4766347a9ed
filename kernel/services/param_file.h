// Parameter files: assignments, comments, continuation lines and the
// directives %ifdef, %ifndef, %endif, %define and %undefine, read into the
// parameter database, and the database written back as such a file.
#pragma once

#include <cstdio>

namespace vorlo {

// Reads the whole file into the parameter database, or ends the run with a
// fatal error after reporting every syntax error in it.
void read_parameter_file(const char* path);

// Writes every entry of the database, in storage order, as an assignment that
// read_parameter_file reads back to the same name and value; newlines inside
// become continued lines. An entry that the file grammar cannot hold (a '#'
// or ';', which would start a comment, a line that would begin with '%', or
// a trailing backslash) is written as a comment instead, with a warning that
// names it and `path`. Returns the number of such entries.
int write_parameter_file(std::FILE* file, const char* path);

}  // namespace vorlo
