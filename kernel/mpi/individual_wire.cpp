// The address-free form of individuals (see individual_wire.h). A tree is
// its figures (cells, nodes, functions, depth) followed by one word per node
// in prefix order (the entry's index) and, after an ERC terminal, one word
// for the value.
// Both directions walk the cells as every walker does: the arguments of
// eager kinds follow their node, those of lazy kinds each follow a skip cell,
// and a terminal with a constant generator is followed by its constant.
#include "kernel/mpi/individual_wire.h"

#include <cstring>

namespace vorlo {

namespace {

enum batch_header : int { header_count, header_cells, header_constants, header_words };

// Before each tree's nodes: its cell and node counts, function count and
// depth.
constexpr int tree_header_words = 4;

void put_double(wire& out, double value) {
  wire_word words[2];
  std::memcpy(words, &value, sizeof value);
  out.push_back(words[0]);
  out.push_back(words[1]);
}

double get_double(const wire_word* from) {
  double value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

bool has_eager_arguments(const function_def& f) {
  return f.kind == eager_function || f.kind == eager_eval;
}

bool has_lazy_arguments(const function_def& f) {
  return f.kind == lazy_function || f.kind == lazy_eval;
}

bool has_constant(const function_def& f) { return f.arity == 0 && f.ephem_gen != nullptr; }

// Writes the words of the subtree at `cursor` from `out` on; returns the
// cell after the subtree and advances `out` past its words.
const tree_cell* put_subtree(wire_word*& out, const tree_cell* cursor, wire_word& constants) {
  const function_def& f = *cursor->node;
  *out++ = f.index;
  ++cursor;
  if (has_constant(f)) {
    *out++ = cursor->constant->erc_value;
    ++constants;
    return cursor + 1;
  }
  const bool lazy = has_lazy_arguments(f);
  if (!lazy && !has_eager_arguments(f)) return cursor;
  for (int i = 0; i < f.arity; ++i) cursor = put_subtree(out, cursor + (lazy ? 1 : 0), constants);
  return cursor;
}

// Reading one batch. The cells and constants were reserved at the batch's
// totals, so the records that refer to them never move; running past a
// total means the words are not a batch.
struct batch_reader {
  const wire_word* at;
  const wire_word* end;
  individual_batch& batch;
  const vorlo::vector<const function_def*>* entries = nullptr;  // of the tree being read
  int nodes = 0;
};

bool take(batch_reader& r, wire_word& word) {
  if (r.at == r.end) return false;
  word = *r.at++;
  return true;
}

bool room_for_cell(const batch_reader& r) {
  return r.batch.cells.size() < r.batch.cells.capacity();
}

bool get_subtree(batch_reader& r) {
  wire_word index;
  if (!take(r, index) || index < 0 || index >= static_cast<wire_word>(r.entries->size()) ||
      !room_for_cell(r)) {
    return false;
  }
  const function_def* entry = (*r.entries)[index];
  if (entry == nullptr) return false;
  const function_def& f = *entry;
  tree_cell node;
  node.node = &f;
  r.batch.cells.push_back(node);
  ++r.nodes;
  if (has_constant(f)) {
    wire_word value;
    vorlo::vector<erc_block>& constants = r.batch.constants;
    if (!take(r, value) || constants.size() == constants.capacity() || !room_for_cell(r))
      return false;
    constants.push_back({1, nullptr, value, &f});
    tree_cell reference;
    reference.constant = &constants.back();
    r.batch.cells.push_back(reference);
    return true;
  }
  const bool lazy = has_lazy_arguments(f);
  if (!lazy && !has_eager_arguments(f)) return true;
  for (int i = 0; i < f.arity; ++i) {
    if (!lazy) {
      if (!get_subtree(r)) return false;
      continue;
    }
    if (!room_for_cell(r)) return false;
    const std::size_t skip_cell = r.batch.cells.size();
    r.batch.cells.push_back(tree_cell{});
    if (!get_subtree(r)) return false;
    r.batch.cells[skip_cell].skip =
        static_cast<std::intptr_t>(r.batch.cells.size() - skip_cell - 1);
  }
  return true;
}

bool get_tree(batch_reader& r, const vorlo::vector<const function_def*>& entries, tree& result) {
  wire_word header[tree_header_words];
  for (wire_word& word : header) {
    if (!take(r, word)) return false;
  }
  const std::size_t start = r.batch.cells.size();
  r.entries = &entries;
  r.nodes = 0;
  if (!get_subtree(r)) return false;
  const std::size_t cells = r.batch.cells.size() - start;
  if (cells != static_cast<std::size_t>(header[0]) || r.nodes != header[1]) return false;
  result.cells = r.batch.cells.data() + start;
  result.cell_count = header[0];
  result.node_count = header[1];
  result.function_count = header[2];
  result.depth = header[3];
  return true;
}

}  // namespace

void put_fitness(wire& out, const individual& ind) {
  put_double(out, ind.raw_fitness);
  put_double(out, ind.standardized_fitness);
  put_double(out, ind.adjusted_fitness);
  out.push_back(ind.hits);
  out.push_back(ind.needs_evaluation);
  out.push_back(ind.flags);
}

const wire_word* get_fitness(const wire_word* from, const wire_word* end, individual& ind) {
  if (end - from < fitness_words) return nullptr;
  ind.raw_fitness = get_double(from);
  ind.standardized_fitness = get_double(from + 2);
  ind.adjusted_fitness = get_double(from + 4);
  ind.hits = from[6];
  ind.needs_evaluation = from[7];
  ind.flags = from[8];
  return from + fitness_words;
}

void begin_batch(wire& out) { out.assign(header_words, 0); }

void put_individual(wire& out, const program_layout& layout, const individual& ind) {
  put_fitness(out, ind);
  // A tree takes at most its header and one word per cell; the words are
  // written in place and the rest given back.
  std::size_t room = out.size();
  for (int t = 0; t < layout.tree_count; ++t) room += tree_header_words + ind.trees[t].cell_count;
  const std::size_t start = out.size();
  out.resize(room);
  wire_word* at = out.data() + start;
  for (int t = 0; t < layout.tree_count; ++t) {
    const tree& tr = ind.trees[t];
    *at++ = tr.cell_count;
    *at++ = tr.node_count;
    *at++ = tr.function_count;
    *at++ = tr.depth;
    put_subtree(at, tr.cells, out[header_constants]);
    out[header_cells] += tr.cell_count;
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  ++out[header_count];
}

entry_index index_function_sets(const program_layout& layout) {
  entry_index index;
  index.layout = &layout;
  index.by_set.resize(layout.set_count);
  for (int s = 0; s < layout.set_count; ++s) {
    const function_set& set = layout.sets[s];
    vorlo::vector<const function_def*>& entries = index.by_set[s];
    entries.assign(set.size, nullptr);
    for (int k = 0; k < set.size; ++k) {
      const int i = set.entries[k].index;
      if (i >= 0 && i < set.size) entries[i] = &set.entries[k];
    }
  }
  return index;
}

bool get_batch(const wire_word* from, const wire_word* end, const entry_index& entries,
               individual_batch& batch) {
  if (end - from < header_words) return false;
  const wire_word count = from[header_count];
  const wire_word cells = from[header_cells];
  const wire_word constants = from[header_constants];
  // Every cell but a skip cell takes a word, and there are no more skip
  // cells than nodes, so a true header never asks for more than this.
  const std::ptrdiff_t words = end - from;
  if (count < 0 || cells < 0 || constants < 0 || count > words / fitness_words ||
      cells > 2 * words || constants > words) {
    return false;
  }
  const program_layout& layout = *entries.layout;
  batch.individuals.assign(count, individual{});
  batch.trees.assign(static_cast<std::size_t>(count) * layout.tree_count, tree{});
  batch.cells.clear();
  batch.cells.reserve(cells);
  batch.constants.clear();
  batch.constants.reserve(constants);
  batch_reader r{from + header_words, end, batch};
  for (wire_word i = 0; i < count; ++i) {
    individual& ind = batch.individuals[i];
    r.at = get_fitness(r.at, r.end, ind);
    if (r.at == nullptr) return false;
    ind.trees = batch.trees.data() + static_cast<std::size_t>(i) * layout.tree_count;
    for (int t = 0; t < layout.tree_count; ++t) {
      const int set = layout.trees[t].function_set;
      if (!get_tree(r, entries.by_set[set], ind.trees[t])) return false;
    }
  }
  return r.at == r.end && batch.cells.size() == static_cast<std::size_t>(cells) &&
         batch.constants.size() == static_cast<std::size_t>(constants);
}

}  // namespace vorlo
