// Reading trees from text: checkpoint trees in the tree text form, and the
// "load" files of saved trees (tree text or printed form). Both rebuild the
// tree node by node in a generation space; the structure comes from the
// arities of the names read. Every malformed input ends the run with a fatal
// error naming the file; no node is ever appended without an entry.
//
// The reader keeps the functions whose arguments it is reading on a list of
// its own instead of recursing, so a tree of any depth reads back: every tree
// a run grows, however deep, is in its checkpoints.
#include <cctype>

#include "kernel/base/memory.h"
#include "kernel/programs/cell_walk.h"
#include "kernel/programs/erc.h"
#include "kernel/programs/tree_text.h"
#include "kernel/services/output.h"

namespace vorlo {
namespace {

struct tree_reader {
  const program_layout& layout;
  generation_space& space;
  const erc_blocks_by_index* constants;
  std::FILE* file;
  const char* file_name;
  int tree;
  char* buffer;
  int buffer_length;
  bool load;  // "load" file: trace lines, type checks, no constants
};

// A token: after white space, the characters up to the next white space or
// the end of the file, without a leading "(". Once a ")" is in the buffer the
// lookup cuts the token there anyway, so what does not fit after it is
// dropped: a deep tree's run of closing parentheses never overflows.
void read_token(const tree_reader& r) {
  int c;
  while ((c = std::getc(r.file)) != EOF && std::isspace(c)) {
  }
  if (c == EOF) fatal_error("unexpected end of file in a tree in \"%s\".", r.file_name);
  if (c == '(') c = std::getc(r.file);
  int length = 0;
  bool closed = false;
  for (; c != EOF && !std::isspace(c); c = std::getc(r.file)) {
    if (length == r.buffer_length) {
      if (closed) continue;
      r.buffer[length] = '\0';
      fatal_error("name \"%.40s...\" in \"%s\" is longer than %d characters.", r.buffer,
                  r.file_name, r.buffer_length);
    }
    r.buffer[length++] = static_cast<char>(c);
    closed = closed || c == ')';
  }
  r.buffer[length] = '\0';
  // The blank or line end after the tree belongs to the caller's line.
  if (c != EOF) std::ungetc(c, r.file);
}

int entry_position(const program_layout& layout, int tree, const function_def* f) {
  if (f == nullptr) return 0;
  const function_set& set = layout.sets[layout.trees[tree].function_set];
  for (int i = 0; i < set.size; ++i)
    if (&set.entries[i] == f) return i + 1;
  return 0;
}

void check_loaded_node(const tree_reader& r, const function_def& f, int required_type) {
  if (f.kind == erc_terminal)
    fatal_error(
        "\"%s\" in \"%s\" is an ephemeral random constant, which a file of saved trees "
        "cannot hold.",
        f.name, r.file_name);
  if (f.return_type != required_type)
    fatal_error("\"%s\" in \"%s\" returns type %d where type %d is required.", f.name, r.file_name,
                f.return_type, required_type);
}

// Reads one node of type `required_type` (any type when negative) and
// appends its cell, and the constant cell of an ERC terminal.
const function_def& read_node(const tree_reader& r, int required_type) {
  read_token(r);
  if (r.load) std::fprintf(stderr, "Just before get_function_by_name: %s.\n", r.buffer);
  erc_block* constant = nullptr;
  const function_def* f = get_function_by_name(r.layout, r.tree, r.buffer, &constant, r.constants);
  if (r.load)
    std::fprintf(stderr, "after get_function_by_name: %d.\n", entry_position(r.layout, r.tree, f));
  if (f == nullptr)
    fatal_error("unknown function \"%s\" in tree %d in \"%s\".", r.buffer, r.tree, r.file_name);
  if (r.load) check_loaded_node(r, *f, required_type);

  next_cell(r.space)->node = f;
  if (f->kind == erc_terminal) {
    if (constant == nullptr)
      fatal_error("constant \"%s\" in \"%s\" is not in the file's constant section.", f->name,
                  r.file_name);
    next_cell(r.space)->constant = constant;
  }
  return *f;
}

// A function whose arguments are being read: how many have been started, and
// the skip cell before the one being read (lazy functions only).
struct open_function {
  const function_def* f;
  int started;
  int skip;
};

// Reads a whole tree in prefix order; returns its node count.
int read_tree(const tree_reader& r, int root_type) {
  vorlo::vector<open_function> open;  // innermost last
  int required_type = root_type;
  int nodes = 0;
  for (;;) {
    const function_def& f = read_node(r, required_type);
    ++nodes;
    if (has_argument_cells(f)) {
      open.push_back({&f, 0, -1});
    } else {
      // The node completes an argument of the innermost open function, and
      // so on outwards for each function whose last argument that was.
      for (;;) {
        if (open.empty()) return nodes;
        open_function& parent = open.back();
        if (parent.skip >= 0) fill_skip_cell(r.space, parent.skip);
        if (parent.started < parent.f->arity) break;
        open.pop_back();
      }
    }
    open_function& parent = open.back();
    if (has_skip_cells(*parent.f)) parent.skip = next_cell_index(r.space);
    required_type = parent.f->arg_types[parent.started++];
  }
}

// Skips to just past the next "(", going back to the start of the file once.
void find_tree_start(std::FILE* file) {
  bool started_over = false;
  for (;;) {
    const int c = std::getc(file);
    if (c == '(') return;
    if (c != EOF) continue;
    if (started_over) fatal_error("Ran out of file space while reading in saved tree");
    std::rewind(file);
    started_over = true;
  }
}

}  // namespace

int read_tree_text(const program_layout& layout, generation_space& space,
                   const erc_blocks_by_index* constants, std::FILE* file, const char* file_name,
                   int tree, char* buffer, int buffer_length) {
  const tree_reader r{layout, space,  constants,     file, file_name,
                      tree,   buffer, buffer_length, false};
  return read_tree(r, -1);
}

void read_saved_tree(const program_layout& layout, generation_space& space, std::FILE* file,
                     const char* file_name, int tree, char* buffer, int buffer_length,
                     bool first_call) {
  if (first_call) find_tree_start(file);
  const tree_reader r{layout, space, nullptr, file, file_name, tree, buffer, buffer_length, true};
  read_tree(r, layout.trees[tree].return_type);
}

}  // namespace vorlo
