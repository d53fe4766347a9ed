// The kernel services that live for a whole test program, as they do for a
// run, for test programs that bring them up once in a global environment.
#pragma once

#include "kernel/programs/program_storage.h"

namespace vorlo::test_support {

// Brings a quiet run that lasts as long as the test program up to its open
// output streams, with report files `basename`.* in a scratch folder. The
// parameter database is released afterwards: each test makes its own.
void start_test_program_services(const char* basename);

// The generation spaces and the constant pool of that run.
program_storage& test_program_storage();

}  // namespace vorlo::test_support
