// An evaluation rank: it builds the run's function sets and application
// from rank 0's parameters, as a fresh run's set-up does, checks that its
// function sets are the run's own, then evaluates chunks until told to
// stop. It writes nothing: its messages are kept, and a fatal error sends
// them to rank 0, which ends the run with them.
//
// SIGINT and SIGTERM are ignored here: mpirun sends them to every rank when
// it ends a job, and a rank that went on evaluating lets rank 0 tell the
// ranks that really failed from those that were merely told to end.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "kernel/evaluation/local_evaluation.h"
#include "kernel/mpi/mpi_evaluation.h"
#include "kernel/mpi/mpi_link.h"
#include "kernel/run/run.h"
#include "kernel/services/output.h"
#include "kernel/services/run_end.h"

namespace vorlo {

namespace {

// The errors and the fatal error of this rank, for rank 0.
vorlo::string kept_messages;

void keep_message(message_kind kind, const char* text) {
  if (kind == msg_warning) return;  // rank 0 gives the same warnings
  kept_messages += text;
}

// A fatal error here: rank 0 gets the messages and ends every rank; this one
// waits for that.
void end_of_evaluation_rank(int status) {
  set_process_end_handler(nullptr);
  if (status == 0 || !mpi_running()) return;
  send_text(kept_messages, 0, tag_failure);
  for (;;) pause();
}

// A fresh run's start-up without report files, from rank 0's parameters.
void set_up_application(run& r, const vorlo::string& setup) {
  const vorlo::string fingerprint = enter_setup_parameters(setup);
  open_run(r, run_stage::application);
  if (function_set_fingerprint(r.layout) != fingerprint) {
    fatal_error("the function sets built from the run's parameters differ from the run's own.");
  }
}

void report_ready() {
  char name[MPI_MAX_PROCESSOR_NAME];
  int length = 0;
  if (MPI_Get_processor_name(name, &length) != MPI_SUCCESS) length = 0;
  char pid[24];
  std::snprintf(pid, sizeof pid, "%ld ", static_cast<long>(getpid()));
  send_text(vorlo::string(pid) + vorlo::string(name, static_cast<std::size_t>(length)), 0,
            tag_ready);
}

struct evaluation_work {
  local_evaluation local;
  entry_index entries;
  wire incoming;
  wire results;
  individual_batch batch;
  vorlo::vector<individual*> order;
};

void evaluate_chunk(evaluation_work& w) {
  if (!get_batch(w.incoming.data(), w.incoming.data() + w.incoming.size(), w.entries, w.batch)) {
    fatal_error("a chunk from rank 0 does not hold individuals of this run's function sets.");
  }
  w.order.clear();
  for (individual& ind : w.batch.individuals) w.order.push_back(&ind);
  evaluate_local_batch(w.local, w.order.data(), static_cast<int>(w.order.size()));
  w.results.clear();
  for (const individual& ind : w.batch.individuals) put_fitness(w.results, ind);
  send_words(w.results, 0, tag_result);
}

void serve_chunks(evaluation_work& w) {
  for (;;) {
    const MPI_Status status = wait_for_message(0, waiting::idle);
    receive_words(status, w.incoming);
    if (status.MPI_TAG == tag_stop) return;
    if (status.MPI_TAG != tag_chunk)
      fatal_error("unexpected message (tag %d) from rank 0.", status.MPI_TAG);
    evaluate_chunk(w);
  }
}

}  // namespace

void serve_evaluations() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  relay_messages_only(keep_message);
  set_process_end_handler(end_of_evaluation_rank);
  run r;
  r.report_files = false;
  open_run(r, run_stage::services);
  const vorlo::string setup = receive_setup();
  if (setup.empty()) {
    close_run(r);
    return;
  }
  set_up_application(r, setup);
  {
    evaluation_work w;
    open_local_evaluation(w.local, r.layout);
    w.entries = index_function_sets(r.layout);
    report_ready();
    serve_chunks(w);
    close_local_evaluation(w.local);
  }
  close_run(r);
}

}  // namespace vorlo
