// A stopwatch around the evaluation of each generation, for the timed
// programs vorlo_timed and vorlo_mpi_timed.
#pragma once

namespace vorlo {
struct evaluation_backend;
}  // namespace vorlo

namespace vorlo::bench {

// A backend that runs `inner`'s every operation and times its evaluation of
// each generation (one backend is timed per process).
const evaluation_backend& timed_backend(const evaluation_backend& inner);

}  // namespace vorlo::bench
