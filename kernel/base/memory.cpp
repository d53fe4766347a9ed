// The counting allocator. Each block carries a header before the address
// handed out that records the requested size; the header is one
// max_align_t wide so the handed-out address keeps the strictest alignment.
#include "kernel/base/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorlo {
namespace {

// Serves blocks from the C heap with each block's size stored just ahead of it, so releasing or
// resizing one can adjust the shared counters without the caller passing a size. The C library
// sees raw addresses and callers see payload addresses, with payload_of and header_of converting
// between them. The counters are updated without locking, so calls must not overlap. A refused
// request goes to the installed handler.
constexpr std::size_t header_size = alignof(std::max_align_t);
static_assert(header_size >= sizeof(std::size_t));

// Larger requests are refused without asking the system: no run needs them,
// and they could not be counted sensibly.
constexpr std::size_t largest_block = std::size_t{1} << 40;

memory_counts counters;

void default_out_of_memory(std::size_t size) {
  std::fprintf(stderr, "out of memory (%zu bytes requested).\n", size);
  std::exit(1);
}

out_of_memory_handler on_out_of_memory = default_out_of_memory;

std::size_t& header_of(void* block) {
  return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - header_size);
}

void* payload_of(void* raw) { return static_cast<char*>(raw) + header_size; }

// mem_free lowers in_use directly instead, since a release cannot set a new peak.
void note_in_use(std::int64_t change) {
  counters.in_use += change;
  if (counters.in_use > counters.max_allocated) counters.max_allocated = counters.in_use;
}

}  // namespace

void* mem_alloc(std::size_t size) {
  if (size == 0) return nullptr;
  // Testing the size first also keeps size + header_size from wrapping round to a small number.
  void* raw = size <= largest_block ? std::malloc(size + header_size) : nullptr;
  if (raw == nullptr) {
    on_out_of_memory(size);
    return nullptr;
  }
  void* block = payload_of(raw);
  header_of(block) = size;
  counters.malloced_blocks += 1;
  counters.allocated += static_cast<std::int64_t>(size);
  note_in_use(static_cast<std::int64_t>(size));
  return block;
}

void mem_free(void* block) {
  if (block == nullptr) return;
  std::size_t size = header_of(block);
  counters.freed_blocks += 1;
  counters.in_use -= static_cast<std::int64_t>(size);
  counters.freed += static_cast<std::int64_t>(size);
  std::free(static_cast<char*>(block) - header_size);
}

char* copy_text(const char* text) {
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  auto* copy = static_cast<char*>(mem_alloc(length + 1));
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void* mem_realloc(void* block, std::size_t size) {
  if (block == nullptr) return mem_alloc(size);
  if (size == 0) {
    mem_free(block);
    return nullptr;
  }
  void* raw = size <= largest_block
                  ? std::realloc(static_cast<char*>(block) - header_size, size + header_size)
                  : nullptr;
  // A refused resize leaves the old block valid and still counted, so the caller keeps ownership
  // of it.
  if (raw == nullptr) {
    on_out_of_memory(size);
    return nullptr;
  }
  void* resized = payload_of(raw);
  // realloc carried the old header along with the contents, so the old size is readable here until
  // it is overwritten below.
  std::int64_t change =
      static_cast<std::int64_t>(size) - static_cast<std::int64_t>(header_of(resized));
  note_in_use(change);
  if (change > 0) {
    counters.allocated += change;
  } else {
    // Shrinking from 100 to 60 bytes gives a change of -40, so freed grows by 40 while in_use
    // falls by 40.
    counters.freed -= change;
  }
  counters.realloced_blocks += 1;
  header_of(resized) = size;
  return resized;
}

memory_counts memory_statistics() { return counters; }

void set_out_of_memory_handler(out_of_memory_handler handler) {
  on_out_of_memory = handler != nullptr ? handler : default_out_of_memory;
}

}  // namespace vorlo
