// For an application whose state in each evaluation context is one record
// of type T: its open_context hook makes it with open_context_state<T>, its
// close_context hook releases it with close_context_state<T>, and the
// primitives reach it with context_state<T>. The record comes from the
// counting allocator, which is why the hooks run on the main thread only.
#pragma once

#include "kernel/base/memory.h"
#include "kernel/programs/interpreter.h"

namespace vorlo {

template <class T>
T& context_state(eval_context& context) {
  return *static_cast<T*>(context.app_state);
}

template <class T>
int open_context_state(eval_context& context) {
  context.app_state = mem_new<T>();
  return 0;
}

template <class T>
void close_context_state(eval_context& context) {
  mem_delete(static_cast<T*>(context.app_state));
  context.app_state = nullptr;
}

}  // namespace vorlo
