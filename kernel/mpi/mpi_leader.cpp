// Rank 0 of a distributed run: the set-up broadcast, the chunks of each
// generation, and the end of the other ranks.
//
// A generation's individuals that need evaluation are listed in index
// order and cut into chunks of consecutive individuals, each a share of
// what is left (large while much is left, small towards the end, so that the
// ranks finish together); each rank holds up to two chunks at a time (one
// being evaluated, the next already there), and gets the next chunk the
// moment it returns one. A rank answers its chunks in the order it got
// them, so a result belongs to that rank's oldest chunk.
//
// Ending: until the set-up has gone out the other ranks wait for it, and an
// empty one sends them home; while they wait for work a stop does; while
// they hold work (or one has failed) only MPI_Abort ends them all. A rank
// that dies makes mpirun end the job; rank 0 names it when it can: when it
// ran on this machine and its process is gone, or (elsewhere) as the rank
// whose work did not come back once mpirun had told every rank to end.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/app_hooks/app_hooks.h"
#include "kernel/evaluation/evaluation.h"
#include "kernel/mpi/mpi_evaluation.h"
#include "kernel/mpi/mpi_link.h"
#include "kernel/run/stop_request.h"
#include "kernel/services/output.h"
#include "kernel/services/run_end.h"

namespace vorlo {

namespace {

constexpr int chunks_in_flight = 2;
// A chunk takes what is left divided by this many times the number of
// ranks, within these bounds: large enough that messages stay cheap, small
// enough that no rank waits long for its first.
constexpr int shares_per_rank = 4;
constexpr int smallest_chunk = 4;
constexpr int largest_chunk = 256;
// Once a stop signal has come (mpirun sends one to every rank when one of
// them fails, and ends them all a second later), ranks that send nothing
// back for this many looks (tenths of a second) are taken for lost, unless
// they run on this machine, where their processes say whether they are.
// Ranks that keep answering keep the run going: a stop request then ends it
// with its checkpoint, as always.
constexpr int silent_looks_after_signal = 5;

struct chunk {
  int start = 0;
  int count = 0;
  wire words;
  MPI_Request request = MPI_REQUEST_NULL;
};

struct evaluation_rank {
  int rank = 0;
  long pid = 0;
  bool on_this_host = false;
  chunk chunks[chunks_in_flight];
  int first = 0;  // the oldest chunk the rank holds
  int held = 0;
};

struct leader_state {
  const program_layout* layout = nullptr;  // the run's, whose individuals go out
  vorlo::vector<evaluation_rank> ranks;
  work_list work;
  wire incoming;
  int next = 0;
  int held = 0;          // chunks out, over all ranks
  bool busy = false;     // waiting for the ranks: set-up or chunks
  int silent_looks = 0;  // since the last result
};

enum class ranks_phase { waiting_for_setup, serving, gone };
ranks_phase phase = ranks_phase::waiting_for_setup;
// The open evaluator's record, for the end of the process.
leader_state* active = nullptr;

vorlo::string this_host() {
  char name[MPI_MAX_PROCESSOR_NAME];
  int length = 0;
  if (MPI_Get_processor_name(name, &length) != MPI_SUCCESS) length = 0;
  return vorlo::string(name, static_cast<std::size_t>(length));
}

// A process on this machine that has ended (gone, or a zombie not yet
// collected by its parent).
bool process_ended(long pid) {
  if (pid <= 0) return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  std::FILE* stat = std::fopen(path, "r");
  if (stat == nullptr) return true;
  char state = '?';
  const int read = std::fscanf(stat, "%*d %*s %c", &state);
  std::fclose(stat);
  return read == 1 && (state == 'Z' || state == 'X');
}

void fail_if_a_rank_ended(const leader_state& s) {
  for (const evaluation_rank& r : s.ranks) {
    if (r.on_this_host && process_ended(r.pid)) {
      fatal_error("evaluation rank %d (process %ld) has ended; the run cannot go on.", r.rank,
                  r.pid);
    }
  }
}

void check_ranks_alive(void* data) {
  leader_state& s = *static_cast<leader_state*>(data);
  fail_if_a_rank_ended(s);
  if (stop_request_signal() == 0 || ++s.silent_looks < silent_looks_after_signal) return;
  // A rank on this machine is watched through its process, which is exact;
  // its silence only means that its work takes long (a stop request during
  // a costly generation). Silence is the sign only for ranks elsewhere, and
  // for ranks not yet set up, whose whereabouts are not known.
  vorlo::string holding;
  bool unaccounted = false;
  char number[16];
  for (const evaluation_rank& r : s.ranks) {
    if (r.on_this_host) continue;
    if (r.pid == 0) unaccounted = true;
    if (r.held == 0) continue;
    std::snprintf(number, sizeof number, holding.empty() ? "%d" : ", %d", r.rank);
    holding += number;
  }
  if (holding.empty() && !unaccounted) return;
  fatal_error(
      "evaluation rank(s) %s stopped answering after signal %d; mpirun ends every rank "
      "when one of them fails.",
      holding.empty() ? "(none)" : holding.c_str(), stop_request_signal());
}

[[noreturn]] void report_failure(const MPI_Status& status) {
  vorlo::string text;
  receive_text(status, text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  fatal_error("evaluation rank %d failed: %s", status.MPI_SOURCE, text.c_str());
}

[[noreturn]] void report_unexpected(const MPI_Status& status) {
  fatal_error("evaluation rank %d sent an unexpected message (tag %d).", status.MPI_SOURCE,
              status.MPI_TAG);
}

MPI_Status wait_for_rank(leader_state& s) {
  // mpirun signals every rank at once when one of them ends, and ends them
  // all a second later: no time to lose before looking.
  if (stop_request_signal() != 0) fail_if_a_rank_ended(s);
  const MPI_Status status = wait_for_message(MPI_ANY_SOURCE, waiting::busy, check_ranks_alive, &s);
  if (status.MPI_TAG == tag_failure) report_failure(status);
  if (status.MPI_SOURCE < 1 || status.MPI_SOURCE > static_cast<int>(s.ranks.size())) {
    report_unexpected(status);
  }
  return status;
}

// "pid host", as each rank reports itself when its set-up is done.
void take_ready(leader_state& s, const MPI_Status& status, const vorlo::string& host) {
  vorlo::string text;
  receive_text(status, text);
  evaluation_rank& r = s.ranks[status.MPI_SOURCE - 1];
  char* rest = nullptr;
  r.pid = std::strtol(text.c_str(), &rest, 10);
  r.on_this_host = rest != nullptr && *rest == ' ' && host == rest + 1;
}

void wait_until_ranks_ready(leader_state& s) {
  const vorlo::string host = this_host();
  for (std::size_t ready = 0; ready < s.ranks.size(); ++ready) {
    const MPI_Status status = wait_for_rank(s);
    if (status.MPI_TAG != tag_ready) report_unexpected(status);
    take_ready(s, status, host);
  }
}

void send_next_chunk(leader_state& s, evaluation_rank& r) {
  const int total = static_cast<int>(s.work.size());
  if (s.next >= total || r.held == chunks_in_flight) return;
  chunk& c = r.chunks[(r.first + r.held) % chunks_in_flight];
  c.start = s.next;
  const int left = total - s.next;
  const int share = left / (static_cast<int>(s.ranks.size()) * shares_per_rank);
  c.count = std::min(left, std::clamp(share, smallest_chunk, largest_chunk));
  s.next += c.count;
  begin_batch(c.words);
  for (int i = 0; i < c.count; ++i) put_individual(c.words, *s.layout, *s.work[c.start + i]);
  check_mpi(MPI_Isend(c.words.data(), static_cast<int>(c.words.size()), MPI_INT32_T, r.rank,
                      tag_chunk, MPI_COMM_WORLD, &c.request),
            "sending work to", r.rank);
  ++r.held;
  ++s.held;
}

void take_result(leader_state& s, evaluation_rank& r) {
  if (r.held == 0) fatal_error("evaluation rank %d sent a result for no work.", r.rank);
  chunk& c = r.chunks[r.first];
  check_mpi(MPI_Wait(&c.request, MPI_STATUS_IGNORE), "sending work to", r.rank);
  const wire_word* at = s.incoming.data();
  const wire_word* end = at + s.incoming.size();
  if (s.incoming.size() != static_cast<std::size_t>(c.count) * fitness_words) {
    fatal_error("evaluation rank %d sent %zu words for a chunk of %d individuals.", r.rank,
                s.incoming.size(), c.count);
  }
  for (int i = 0; i < c.count; ++i) at = get_fitness(at, end, *s.work[c.start + i]);
  r.first = (r.first + 1) % chunks_in_flight;
  --r.held;
  --s.held;
  s.silent_looks = 0;
}

void open_ranks(evaluator& self) {
  const int rank_count = world_size() - 1;
  if (!application().evaluation_keeps_contract()) {
    write_message(out_sys, 0,
                  "the application does not keep the evaluation contract: evaluating on rank 0 "
                  "alone, not on %d ranks.\n",
                  rank_count);
    broadcast_setup(vorlo::string());
    phase = ranks_phase::gone;
    return;
  }
  leader_state* s = mem_new<leader_state>();
  self.state = s;
  active = s;
  s->layout = self.layout;
  s->ranks.resize(static_cast<std::size_t>(rank_count));
  for (int i = 0; i < rank_count; ++i) s->ranks[i].rank = i + 1;
  s->busy = true;
  broadcast_setup(pack_setup(*self.layout));
  phase = ranks_phase::serving;
  wait_until_ranks_ready(*s);
  s->busy = false;
}

void evaluate_on_ranks(evaluator& self, subpop_set* set) {
  if (self.state == nullptr) {
    local_backend.evaluate(self, set);
    return;
  }
  leader_state& s = *static_cast<leader_state*>(self.state);
  list_unevaluated(set, s.work);
  const int total = static_cast<int>(s.work.size());
  if (total == 0) return;
  s.next = 0;
  s.busy = true;
  for (int round = 0; round < chunks_in_flight; ++round) {
    for (evaluation_rank& r : s.ranks) send_next_chunk(s, r);
  }
  while (s.held > 0) {
    const MPI_Status status = wait_for_rank(s);
    if (status.MPI_TAG != tag_result) report_unexpected(status);
    evaluation_rank& r = s.ranks[status.MPI_SOURCE - 1];
    receive_words(status, s.incoming);
    take_result(s, r);
    send_next_chunk(s, r);
  }
  s.busy = false;
}

void stop_ranks(leader_state& s) {
  const wire nothing;
  for (const evaluation_rank& r : s.ranks) send_words(nothing, r.rank, tag_stop);
  phase = ranks_phase::gone;
}

// After a fatal error the end of the process has already ended the ranks.
void close_ranks(evaluator& self) {
  auto* s = static_cast<leader_state*>(self.state);
  if (s == nullptr) return;
  if (phase == ranks_phase::serving) stop_ranks(*s);
  active = nullptr;
  mem_delete(s);
  self.state = nullptr;
}

// Every end of rank 0's process: ranks that wait are sent home, ranks that
// hold work are ended with it.
void end_of_leader(int status) {
  set_process_end_handler(nullptr);
  if (!mpi_running()) return;
  if (phase == ranks_phase::serving && (active == nullptr || active->busy)) {
    std::fflush(nullptr);
    MPI_Abort(MPI_COMM_WORLD, status);
  }
  release_evaluation_ranks();
}

}  // namespace

const evaluation_backend ranks_backend = {"ranks", open_ranks, evaluate_on_ranks, close_ranks};

void lead_evaluation_ranks() { set_process_end_handler(end_of_leader); }

void release_evaluation_ranks() {
  if (phase == ranks_phase::waiting_for_setup) broadcast_setup(vorlo::string());
  if (phase == ranks_phase::serving && active != nullptr) stop_ranks(*active);
  phase = ranks_phase::gone;
  finish_mpi();
}

}  // namespace vorlo
