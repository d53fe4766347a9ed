// The MPI world of a distributed run (see mpi_link.h). Errors of MPI calls
// are returned, not fatal to MPI itself, so that each becomes the run's own
// fatal error with a message that says what failed.
#include "kernel/mpi/mpi_link.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "kernel/programs/function_sets.h"
#include "kernel/services/output.h"
#include "kernel/services/parameters.h"

namespace vorlo {

namespace {

// Looks taken without sleeping before an idle wait starts sleeping (and
// between two looks at the clock), and the longest sleep between two looks:
// short enough that a chunk sent to an idle rank waits at most this long.
constexpr int spin_looks = 2000;
constexpr auto longest_sleep = std::chrono::microseconds(200);
// The gap is counted from the end of the last call and tested only at a look at the clock, so
// calls can come later than this but not sooner.
constexpr auto on_wait_interval = std::chrono::milliseconds(100);

// True from a finished start_mpi until finish_mpi begins, so that finish_mpi can be called twice,
// or without a start, and do nothing.
bool started = false;

// Adding a C string leaves out its terminator, so it is pushed separately. enter_setup_parameters
// finds the end of each field by it.
void append_terminated(vorlo::string& out, const char* text) {
  out += text;
  out.push_back('\0');
}

}  // namespace

void start_mpi(int* argc, char*** argv) {
  MPI_Init(argc, argv);
  // MPI's default handler ends the whole job at the first error. This must follow MPI_Init,
  // because the world communicator does not exist earlier.
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  started = true;
}

void finish_mpi() {
  if (!started) return;
  started = false;
  MPI_Finalize();
}

bool mpi_running() { return started; }

int world_rank() {
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  return rank;
}

int world_size() {
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  return size;
}

void check_mpi(int result, const char* action, int rank) {
  if (result == MPI_SUCCESS) return;
  char reason[MPI_MAX_ERROR_STRING];
  int length = 0;
  // If even the lookup of the text fails, length 0 makes the reason an empty string rather than
  // uninitialised bytes.
  if (MPI_Error_string(result, reason, &length) != MPI_SUCCESS) length = 0;
  reason[length] = '\0';
  fatal_error("MPI: %s rank %d failed: %s", action, rank, reason);
}

// Probes without receiving: the message stays queued, and the returned status gives receive_words
// or receive_text its source, tag and size. Any tag is accepted, so the caller must check it.
MPI_Status wait_for_message(int source, waiting how, void (*on_wait)(void*), void* data) {
  using clock = std::chrono::steady_clock;
  auto sleep = std::chrono::microseconds(10);
  auto next_call = clock::now() + on_wait_interval;
  for (int looks = 1;; ++looks) {
    int arrived = 0;
    MPI_Status status;
    check_mpi(MPI_Iprobe(source, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &status),
              "waiting for a message from", source);
    if (arrived) return status;
    // Looks 1 to 1999 go straight back to probing. Look 2000 is the first to read the clock and,
    // for an idle wait, to sleep.
    if (looks % spin_looks != 0) continue;
    if (on_wait != nullptr && clock::now() >= next_call) {
      on_wait(data);
      next_call = clock::now() + on_wait_interval;
    }
    if (how == waiting::busy) continue;
    std::this_thread::sleep_for(sleep);
    if (sleep < longest_sleep) sleep *= 2;
    // The loop's increment turns 1999 into 2000, so every later look passes the test above and
    // sleeps again if nothing has come.
    looks = spin_looks - 1;  // from now on, one look per sleep
  }
}

namespace {

template <class Buffer>
void receive(const MPI_Status& status, Buffer& into, MPI_Datatype type) {
  int count = 0;
  // Some MPI headers declare the status argument of MPI_Get_count non-const, so a copy is passed.
  MPI_Status copy = status;
  check_mpi(MPI_Get_count(&copy, type, &count), "sizing a message from", status.MPI_SOURCE);
  into.resize(static_cast<std::size_t>(count));
  // Source and tag come from the status, not from wildcards, so that this takes the message that
  // was probed and sized even when others are waiting.
  check_mpi(MPI_Recv(into.data(), count, type, status.MPI_SOURCE, status.MPI_TAG, MPI_COMM_WORLD,
                     MPI_STATUS_IGNORE),
            "receiving from", status.MPI_SOURCE);
}

template <class Buffer>
void send(const Buffer& from, MPI_Datatype type, int rank, int tag) {
  // Returns once the buffer may be reused, so callers can clear or refill it straight away; that
  // does not mean the other rank has received it.
  check_mpi(MPI_Send(from.data(), static_cast<int>(from.size()), type, rank, tag, MPI_COMM_WORLD),
            "sending to", rank);
}

}  // namespace

void receive_words(const MPI_Status& status, wire& words) { receive(status, words, MPI_INT32_T); }

void receive_text(const MPI_Status& status, vorlo::string& text) {
  receive(status, text, MPI_CHAR);
}

void send_words(const wire& words, int rank, int tag) { send(words, MPI_INT32_T, rank, tag); }

void send_text(const vorlo::string& text, int rank, int tag) { send(text, MPI_CHAR, rank, tag); }

void broadcast_setup(const vorlo::string& setup) {
  // The length travels first because receivers must size their buffer before the second broadcast.
  // receive_setup makes the same calls in the same order; a collective call that only one side
  // makes could block or be paired with the wrong one.
  std::int64_t size = static_cast<std::int64_t>(setup.size());
  check_mpi(MPI_Bcast(&size, 1, MPI_INT64_T, 0, MPI_COMM_WORLD), "broadcasting the set-up from", 0);
  if (size == 0) return;
  // MPI_Bcast takes a non-const buffer because other ranks write to it; the root only reads, so
  // the cast changes nothing in the set-up.
  check_mpi(MPI_Bcast(const_cast<char*>(setup.data()), static_cast<int>(size), MPI_CHAR, 0,
                      MPI_COMM_WORLD),
            "broadcasting the set-up from", 0);
}

vorlo::string receive_setup() {
  std::int64_t size = 0;
  check_mpi(MPI_Bcast(&size, 1, MPI_INT64_T, 0, MPI_COMM_WORLD), "receiving the set-up from", 0);
  vorlo::string setup(static_cast<std::size_t>(size), '\0');
  if (size == 0) return setup;
  check_mpi(MPI_Bcast(setup.data(), static_cast<int>(size), MPI_CHAR, 0, MPI_COMM_WORLD),
            "receiving the set-up from", 0);
  return setup;
}

// Two parameters give the fields "2", name, value, name, value, each ended by a zero byte, and
// then the fingerprint, which has no terminator and runs to the end.
vorlo::string pack_setup(const program_layout& layout) {
  vorlo::string setup;
  char count[16];
  std::snprintf(count, sizeof count, "%d", parameter_count());
  append_terminated(setup, count);
  for (int i = 0; i < parameter_count(); ++i) {
    append_terminated(setup, parameter_at(i).name);
    append_terminated(setup, parameter_at(i).value);
  }
  setup += function_set_fingerprint(layout);
  return setup;
}

vorlo::string enter_setup_parameters(const vorlo::string& setup) {
  const char* at = setup.c_str();
  // The string's own terminator stands at this address, so each strlen below stops there at the
  // latest, even on a set-up that was cut short.
  const char* end = at + setup.size();
  const int count = text_to_int(at);
  at += std::strlen(at) + 1;
  for (int i = 0; i < count && at < end; ++i) {
    const char* name = at;
    at += std::strlen(at) + 1;
    if (at >= end) break;
    // Both pointers lead into the set-up, which may go before the database does, hence the copy
    // flags.
    add_parameter(name, at, copy_name | copy_value);
    at += std::strlen(at) + 1;
  }
  return at < end ? vorlo::string(at, end) : vorlo::string();
}

// The text is compared as a whole, so the order of sets, entries and trees counts as well as their
// contents.
vorlo::string function_set_fingerprint(const program_layout& layout) {
  vorlo::string print;
  char line[64];
  for (int s = 0; s < layout.set_count; ++s) {
    const function_set& set = layout.sets[s];
    std::snprintf(line, sizeof line, "set %d %d\n", s, set.size);
    print += line;
    for (int k = 0; k < set.size; ++k) {
      const function_def& f = set.entries[k];
      print += f.name;
      std::snprintf(line, sizeof line, " %d %d %d %d %d %d %d %d %d\n", f.index, f.kind, f.arity,
                    f.evaltree, f.return_type, f.arg_types[0], f.arg_types[1], f.arg_types[2],
                    f.arg_types[3]);
      print += line;
      // Only the presence of a generator is recorded: its address may differ between processes
      // that run the same program.
      print += f.ephem_gen != nullptr ? "constant\n" : "\n";
    }
  }
  for (int t = 0; t < layout.tree_count; ++t) {
    std::snprintf(line, sizeof line, "tree %d %d\n", t, layout.trees[t].function_set);
    print += line;
  }
  return print;
}

}  // namespace vorlo
