// The counting allocator: every block of memory the program uses comes from
// here, so the closing statistics can show what was allocated, released and
// left behind. The standard containers use it through counting_allocator and
// the vorlo::vector / vorlo::string aliases; single objects through mem_new,
// mem_delete and vorlo::unique.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace vorlo {

// A new block of `size` bytes, or none for size 0. On failure the
// out-of-memory handler runs (fatal in the program); none is returned only if
// the handler returns.
void* mem_alloc(std::size_t size);
// Resizes a block keeping its contents up to the smaller size; none behaves as
// mem_alloc, a new size of 0 releases the block and returns none.
void* mem_realloc(void* block, std::size_t size);
// Releases a block from mem_alloc or mem_realloc; none is ignored.
void mem_free(void* block);
// A new block holding a copy of `text` with its terminating zero; none gives
// an empty text. Released with mem_free.
char* copy_text(const char* text);

// The process-wide counters: counting_allocator carries no state, so every
// block of the process is counted in one place (which is also why only one
// thread at a time may allocate). The byte counters are 64-bit so that long
// runs, which allocate far more than 2 GB over their lifetime, never wrap.
struct memory_counts {
  std::int64_t allocated = 0;
  std::int64_t freed = 0;
  std::int64_t in_use = 0;
  std::int64_t max_allocated = 0;
  std::int64_t malloced_blocks = 0;
  std::int64_t realloced_blocks = 0;
  std::int64_t freed_blocks = 0;
};
memory_counts memory_statistics();

// Called with the requested size when the system refuses a block. The output
// services install a handler that raises a fatal error.
using out_of_memory_handler = void (*)(std::size_t size);
void set_out_of_memory_handler(out_of_memory_handler handler);

// Standard-library allocator over mem_alloc / mem_free.
template <class T>
struct counting_allocator {
  using value_type = T;
  static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned types are not supported");

  counting_allocator() noexcept = default;
  template <class U>
  counting_allocator(const counting_allocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n == 0) return nullptr;
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* block = mem_alloc(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t) noexcept { mem_free(p); }

  template <class U>
  bool operator==(const counting_allocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using vector = std::vector<T, counting_allocator<T>>;
using string = std::basic_string<char, std::char_traits<char>, counting_allocator<char>>;

// Single objects in counted memory.
template <class T, class... Args>
T* mem_new(Args&&... args) {
  void* block = counting_allocator<T>().allocate(1);
  try {
    return ::new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    mem_free(block);
    throw;
  }
}

template <class T>
void mem_delete(T* object) noexcept {
  if (object == nullptr) return;
  object->~T();
  mem_free(object);
}

template <class T>
struct mem_deleter {
  void operator()(T* object) const noexcept { mem_delete(object); }
};

template <class T>
using unique = std::unique_ptr<T, mem_deleter<T>>;

template <class T, class... Args>
unique<T> make_unique(Args&&... args) {
  return unique<T>(mem_new<T>(std::forward<Args>(args)...));
}

}  // namespace vorlo
