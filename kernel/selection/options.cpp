// Splitting of option texts such as "select=(tournament, size=7), keep_trying=on"
// into name and value tokens, for the selection methods and the breeding
// operators. A parenthesised group is one token, so a value can itself carry
// commas, '=' and further groups.
#include <cctype>

#include "kernel/base/memory.h"
#include "kernel/selection/selection.h"

namespace vorlo {

namespace {

bool is_separator(char c) { return c == '=' || c == ',' || c == '\n'; }

// Number of pieces the text is cut into (empty ones included), or -1 if a
// ')' has no matching '('.
int count_pieces(const char* text) {
  if (*text == '\0') return 0;
  int count = 1;
  int depth = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '(') {
      if (depth == 0) ++count;
      ++depth;
    } else if (*p == ')') {
      if (--depth < 0) return -1;
      if (depth == 0) ++count;
    } else if (depth == 0 && is_separator(*p)) {
      ++count;
    }
  }
  return count;
}

// A counted copy of [begin, end) without its white space, or null if nothing
// is left.
char* copy_without_space(const char* begin, const char* end) {
  std::size_t length = 0;
  for (const char* p = begin; p != end; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p))) ++length;
  }
  if (length == 0) return nullptr;
  char* token = static_cast<char*>(mem_alloc(length + 1));
  char* out = token;
  for (const char* p = begin; p != end; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p))) *out++ = *p;
  }
  *out = '\0';
  return token;
}

// End of the group that starts after an opening '(' at `p`: its matching
// ')', or the end of the text when it is never closed.
const char* group_end(const char* p) {
  int depth = 1;
  for (; *p != '\0'; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')' && --depth == 0) break;
  }
  return p;
}

}  // namespace

int split_options(const char* text, char*** tokens) {
  *tokens = nullptr;
  const int pieces = text != nullptr ? count_pieces(text) : 0;
  if (pieces <= 0) return pieces;

  char** list = static_cast<char**>(mem_alloc(pieces * sizeof(char*)));
  int count = 0;
  auto keep = [&](const char* begin, const char* end) {
    char* token = copy_without_space(begin, end);
    if (token != nullptr && count < pieces) list[count++] = token;
  };

  const char* p = text;
  for (;;) {
    const char* begin = p;
    while (*p != '\0' && !is_separator(*p) && *p != '(' && *p != ')') ++p;
    keep(begin, p);
    if (*p == '\0') break;
    if (*p++ != '(') continue;
    const char* end = group_end(p);
    keep(p, end);
    if (*end == '\0') break;
    p = end + 1;
  }

  if (count == 0) {
    mem_free(list);
    return 0;
  }
  *tokens = list;
  return count;
}

void free_options(int count, char*** tokens) {
  if (*tokens == nullptr) return;
  for (int i = 0; i < count; ++i) mem_free((*tokens)[i]);
  mem_free(*tokens);
  *tokens = nullptr;
}

}  // namespace vorlo
