// Evaluation across the ranks of an MPI world. Rank 0 is the run, exactly as
// the program alone would be; the other ranks set up the same application
// from rank 0's parameters and evaluate the chunks of individuals it sends
// them, each with its own "eval.threads". Results come back bit for bit, so
// a run on any number of ranks writes what the run alone writes.
#pragma once

namespace vorlo {

struct evaluation_backend;

// Rank 0's evaluation when there are other ranks. The ranks get their
// set-up when the evaluator opens (after the application's own set-up) and
// every generation's work in chunks, handed to whichever rank is free.
extern const evaluation_backend ranks_backend;

// Makes rank 0 the one that ends the others: every end of its process (the
// end of the run, a fatal error, the usage text) releases or stops them.
void lead_evaluation_ranks();
// The end of a completed run on rank 0: the ranks tear down and end.
void release_evaluation_ranks();

// The whole life of an evaluation rank: set-up from rank 0's broadcast, then
// chunks until rank 0 says stop. A fatal error on the rank is sent to rank
// 0, which ends the run with it.
void serve_evaluations();

}  // namespace vorlo
