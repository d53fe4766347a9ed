// The kernel services that live for a whole test program, as they do for a
// run, for test programs that bring them up once in a global environment.
#pragma once

namespace vorlo::test_support {

// Opens the output streams with report files `basename`.* in a scratch folder
// that lasts as long as the test program, then sets up the constant pool and
// the generation spaces. The parameters are empty afterwards and the console
// echo is off.
void start_test_program_services(const char* basename);

}  // namespace vorlo::test_support
