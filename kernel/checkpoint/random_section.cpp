// The random state in a checkpoint (see random_section.h).
#include "kernel/checkpoint/random_section.h"

#include <cstring>

#include "kernel/base/memory.h"
#include "kernel/checkpoint/checkpoint_io.h"
#include "kernel/services/output.h"

namespace vorlo {
namespace {

// Byte layout of the saved form: the fields in declaration order, packed.
struct saved_layout {
  static constexpr std::size_t modulus = 0;
  static constexpr std::size_t seed_base = 8;
  static constexpr std::size_t floor_value = 16;
  static constexpr std::size_t table = 24;
  // With a table of 55 doubles this is 24 + 440 = 464, which puts lag_index at 468 and the end at
  // 472.
  static constexpr std::size_t next_index = table + 8 * random_table_size;
  static constexpr std::size_t lag_index = next_index + 4;
  static constexpr std::size_t end = lag_index + 4;
};
// A change to the table size or the fields that is not carried into random_saved_size stops the
// build here.
static_assert(saved_layout::end == random_saved_size);
// The copies below use the literal widths 8 and 4.
static_assert(sizeof(double) == 8 && sizeof(int) == 4);

}  // namespace

// Copies field by field to the packed offsets, so neither padding nor the lock gets into the saved
// form.
void* copy_random_state(random_state& state, std::size_t* size) {
  char* saved = static_cast<char*>(mem_alloc(random_saved_size));
  std::memcpy(saved + saved_layout::modulus, &state.modulus, 8);
  std::memcpy(saved + saved_layout::seed_base, &state.seed_base, 8);
  std::memcpy(saved + saved_layout::floor_value, &state.floor_value, 8);
  std::memcpy(saved + saved_layout::table, state.table, sizeof state.table);
  std::memcpy(saved + saved_layout::next_index, &state.next_index, 4);
  std::memcpy(saved + saved_layout::lag_index, &state.lag_index, 4);
  if (size != nullptr) *size = random_saved_size;
  return saved;
}

// No length comes with the pointer, so `saved` must hold random_saved_size bytes; it needs no
// alignment, as memcpy does the reading. All fields go into a local state first and reach the
// destination only once that has been found valid.
void restore_random_state(random_state& destination, const void* saved) {
  const char* bytes = static_cast<const char*>(saved);
  random_state incoming;
  std::memcpy(&incoming.modulus, bytes + saved_layout::modulus, 8);
  std::memcpy(&incoming.seed_base, bytes + saved_layout::seed_base, 8);
  std::memcpy(&incoming.floor_value, bytes + saved_layout::floor_value, 8);
  std::memcpy(incoming.table, bytes + saved_layout::table, sizeof incoming.table);
  std::memcpy(&incoming.next_index, bytes + saved_layout::next_index, 4);
  std::memcpy(&incoming.lag_index, bytes + saved_layout::lag_index, 4);
  if (!random_state_valid(incoming))
    fatal_error("random number generator state is damaged; it cannot be restored.");
  // Assigned one by one because the lock must keep its own state.
  destination.modulus = incoming.modulus;
  destination.seed_base = incoming.seed_base;
  destination.floor_value = incoming.floor_value;
  std::memcpy(destination.table, incoming.table, sizeof destination.table);
  destination.next_index = incoming.next_index;
  destination.lag_index = incoming.lag_index;
}

void write_random_state(std::FILE* file, random_state& state) {
  std::size_t size = 0;
  void* saved = copy_random_state(state, &size);
  std::fprintf(file, "random-state: %d ", static_cast<int>(size));
  // Hex of the raw bytes keeps the doubles exact to the bit, in the byte order of the machine.
  write_hex(file, saved, size);
  std::fputc('\n', file);
  mem_free(saved);
}

void read_random_state(checkpoint_reader& reader, random_state& state) {
  expect_text(reader, "random-state: ");
  // Checked before the hex is read, since the buffer below has a fixed size.
  if (read_int(reader) != static_cast<int>(random_saved_size)) checkpoint_corrupted(reader);
  expect_char(reader, ' ');
  unsigned char saved[random_saved_size];
  read_hex(reader, saved, sizeof saved);
  expect_char(reader, '\n');
  // Reached only when the whole line has been read, so a malformed line leaves `state` as it was.
  restore_random_state(state, saved);
}

}  // namespace vorlo
