// The kernel services that live for a whole test program, as they do for a
// run, for test programs that bring them up once in a global environment.
#pragma once

namespace vorlo::test_support {

// Brings a quiet run that lasts as long as the test program up to its open
// output streams, with report files `basename`.* in a scratch folder. The
// parameter database is released afterwards: each test makes its own.
void start_test_program_services(const char* basename);

}  // namespace vorlo::test_support
