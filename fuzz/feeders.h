// One entry per reader of outside input: each feeds one input (the bytes a
// user could put in that file, or the arguments of a command line) to its
// reader in a fresh kernel session and tears the session down again, so
// that inputs never see each other's state. The fuzz targets call them for
// every generated input; the reliability tests call them for the kept ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlo::fuzz {

using feeder = void (*)(const std::uint8_t* data, std::size_t size);

// The parameter file reader, on a file holding the input.
void feed_parameter_file(const std::uint8_t* data, std::size_t size);
// The command line: the input split at NUL bytes into the arguments after
// the program name. Runs in a folder holding "params" (a parameter file) and
// "checkpoint" (a checkpoint of a small run), copied from fuzz/seeds, so
// that -f and -c have something real to read.
void feed_command_line(const std::uint8_t* data, std::size_t size);
// The ant's trail reader, with "app.trail" naming a file holding the input.
void feed_trail(const std::uint8_t* data, std::size_t size);
// The "load" reader: two trees in turn from a file holding the input.
void feed_load_tree(const std::uint8_t* data, std::size_t size);
// The checkpoint tree text reader: one tree from the input.
void feed_tree_text(const std::uint8_t* data, std::size_t size);
// The checkpoint reader, on a whole file holding the input.
void feed_checkpoint(const std::uint8_t* data, std::size_t size);

// Makes the feeders' working folder now, so that child processes forked
// afterwards share it; it is removed when the process that made it exits.
void prepare_work_folder();

// Whether the readers' messages reach standard output (the run log's echo);
// off unless turned on, as the fuzz targets want it.
void set_console_echo(bool echo);

}  // namespace vorlo::fuzz
