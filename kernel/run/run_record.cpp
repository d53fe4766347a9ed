// Writing the run's parameter record, after start-up has read and completed
// every setting and before generation 0.
#include "kernel/run/run_record.h"

#include "kernel/services/output.h"
#include "kernel/services/param_file.h"
#include "kernel/services/parameters.h"
#include "kernel/services/replace_file.h"

namespace vorlo {

// Names the parameter record after the run's base name and writes it through replace_file, with a
// comment header followed by the parameters. The path is worked out anew on each call, so it must
// be asked for while the parameters still exist.
string parameter_record_path() {
  const char* base_name = get_parameter("output.basename");
  string path = base_name != nullptr ? base_name : "vorlo";
  path += ".par";
  return path;
}

void write_parameter_record() {
  const string path = parameter_record_path();
  const bool written = replace_file(path.c_str(), "w", [&](std::FILE* file) {
    std::fputs(
        "; Every parameter of the run: defaults, parameter files and command line\n"
        "; folded together. \"vorlo -f FILE\" repeats the run and writes its files\n"
        "; again; \"-p output.basename=NAME\" after it keeps these.\n\n",
        file);
    write_parameter_file(file, path.c_str());
  });
  // A failure is both reported and noted as a failed write, and the run continues.
  if (!written) {
    signal_error(msg_error, "can't write parameter record \"%s\".", path.c_str());
    note_failed_write(path.c_str());
  }
}

}  // namespace vorlo
