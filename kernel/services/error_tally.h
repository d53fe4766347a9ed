// The count of the errors one check has reported. A check that can find
// several problems (function sets, breeding tables, operator and method
// options, the exchange plan) reports each as an error and goes on, so that
// the user sees every problem at once; its caller ends the run with one
// fatal error when the count is not 0.
#pragma once

#include <cstdarg>

#include "kernel/base/memory.h"

namespace vorlo {

class error_tally {
 public:
  // Every message begins with `prefix` (such as "crossover: ").
  explicit error_tally(string prefix = string()) : prefix_(std::move(prefix)) {}

  // Reports the formatted message as an error and counts it.
  void report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void vreport(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  // Counts errors that another check has reported already.
  void add(int errors) { count_ += errors; }
  int count() const { return count_; }

 private:
  string prefix_;
  int count_ = 0;
};

}  // namespace vorlo
