// Program entry: hands the command line to the run.
#include "kernel/run/startup.h"

int main(int argc, char** argv) { return vorlo::run_main(argc, argv); }
