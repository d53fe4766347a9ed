// The record of a run: "<basename>.par", every parameter of the run with its
// final value (defaults, parameter files, -p settings and, on a resumed run,
// the checkpoint's parameters folded together) as a parameter file, so that
// "vorlo -f <basename>.par" repeats the run.
#pragma once

#include "kernel/base/memory.h"

namespace vorlo {

// The record's file name for the run's base name.
string parameter_record_path();

// Writes the record beside the reports. A record that cannot be written is an
// error, and any earlier record of that name stays as it was; the run goes on.
void write_parameter_record();

}  // namespace vorlo
