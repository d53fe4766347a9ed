// What the processes of a distributed run share: the MPI world they run in,
// the kinds of message they exchange, waiting for a message without keeping
// a core busy, and sending and receiving words and texts. Rank 0 is the run;
// every other rank evaluates for it.
#pragma once

#include <mpi.h>

#include "kernel/mpi/individual_wire.h"

namespace vorlo {

// Message tags. Rank 0 sends setup (broadcast), chunk and stop; the
// evaluation ranks send ready, results and failure.
enum mpi_tag : int {
  tag_chunk = 1,    // a batch of individuals to evaluate
  tag_result = 2,   // their fitness, in the batch's order
  tag_stop = 3,     // no more work: tear down and end
  tag_ready = 4,    // set-up done: "pid host"
  tag_failure = 5,  // a fatal error: its messages
};

// MPI_Init, with errors returned to the caller rather than ending the
// process. Ends with MPI_Finalize.
void start_mpi(int* argc, char*** argv);
void finish_mpi();
bool mpi_running();
int world_rank();
int world_size();

// A failed MPI call is a fatal error naming what it did and with which rank.
void check_mpi(int result, const char* action, int rank);

// How a rank waits for its next message.
enum class waiting {
  // Without pause: rank 0, which waits only while the others work for it
  // and must keep their transfers moving.
  busy,
  // Looks often at first, then sleeps between looks, so that an idle rank
  // leaves its core to others through the other phases of a generation.
  idle,
};

// Waits until a message from `source` (or MPI_ANY_SOURCE) has arrived and
// returns its envelope. `on_wait`, when given, runs about every tenth of a
// second.
MPI_Status wait_for_message(int source, waiting how, void (*on_wait)(void*) = nullptr,
                            void* data = nullptr);

// Receives the message `status` announced, into `words` or `text`.
void receive_words(const MPI_Status& status, wire& words);
void receive_text(const MPI_Status& status, vorlo::string& text);

void send_words(const wire& words, int rank, int tag);
void send_text(const vorlo::string& text, int rank, int tag);

// The set-up broadcast from rank 0: the parameter database in storage order
// and the fingerprint of the function sets built from it. An empty setup
// tells the evaluation ranks that there is no run.
void broadcast_setup(const vorlo::string& setup);
vorlo::string receive_setup();

// The setup of this process's run (its parameters and function sets).
vorlo::string pack_setup(const program_layout& layout);
// Enters the setup's parameters into this process's (empty) database, in
// their order; returns the fingerprint it carries.
vorlo::string enter_setup_parameters(const vorlo::string& setup);

// What identifies the function sets: every entry of every set (index, name,
// kind, arity, types, called tree) and the set of every tree. Two processes
// with equal fingerprints read each other's address-free trees alike.
vorlo::string function_set_fingerprint(const program_layout& layout);

}  // namespace vorlo
