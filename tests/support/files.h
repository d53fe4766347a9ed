// Whole files as text, for tests that check what the program wrote or hand
// it a file of their own.
#pragma once

#include <cstdio>
#include <string>

namespace vorlo::test_support {

// The bytes of the file at `path`; empty when it cannot be read.
std::string read_file(const std::string& path);

// Replaces the file at `path` with `text`.
void write_file(const std::string& path, const std::string& text);

// A temporary file holding `text`, positioned at its start; closing it
// removes it.
std::FILE* text_file(const std::string& text);

// Everything in `file`, read from its start.
std::string file_text(std::FILE* file);

}  // namespace vorlo::test_support
