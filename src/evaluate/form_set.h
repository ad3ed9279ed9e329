// The canonical forms of an array's elements under "uniqueItems": a set that
// keeps its memory when cleared, so that an evaluator, once warm, adds forms
// without allocating.
#ifndef TARNWICK_EVALUATE_FORM_SET_H
#define TARNWICK_EVALUATE_FORM_SET_H

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../json/canonical_form.h"
#include "../program/name_table.h"

namespace tarnwick {
namespace evaluate {

class FormSet {
 public:
  // False when an equal form is held already.
  bool insert(const std::string& form) {
    const size_t offset = bytes_.size();
    bytes_.append(form);
    return keep_last(offset);
  }

  // insert() of the canonical form of the string of `n` bytes at `s`
  // (append_string_form), written straight into the set's bytes.
  bool insert_string(const char* s, size_t n) {
    const size_t offset = bytes_.size();
    append_string_form(bytes_, s, n);
    return keep_last(offset);
  }

  void clear() {
    for (const Entry& e : entries_) table_[e.slot] = 0;
    entries_.clear();
    bytes_.clear();
  }

 private:
  struct Entry {
    size_t offset, length, hash, slot;
  };

  // The form just appended to bytes_ at `offset` is kept as an entry, unless
  // an equal one is held already (it is then taken off again).
  bool keep_last(size_t offset) {
    if ((entries_.size() + 1) * 2 > table_.size()) grow();
    const char* form = bytes_.data() + offset;
    const size_t length = bytes_.size() - offset;
    const size_t hash = program::hash_bytes(form, length);
    const size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      if (table_[i] == 0) {
        entries_.push_back(Entry{offset, length, hash, i});
        table_[i] = entries_.size();
        return true;
      }
      const Entry& e = entries_[table_[i] - 1];
      if (e.hash == hash && e.length == length && std::memcmp(bytes_.data() + e.offset, form, length) == 0) {
        bytes_.resize(offset);
        return false;
      }
    }
  }

  void grow() {
    table_.assign(table_.empty() ? 16 : table_.size() * 2, 0);
    const size_t mask = table_.size() - 1;
    for (size_t k = 0; k < entries_.size(); ++k) {
      size_t i = entries_[k].hash & mask;
      while (table_[i] != 0) i = (i + 1) & mask;
      table_[i] = k + 1;
      entries_[k].slot = i;
    }
  }

  std::string bytes_;           // the forms, one after another
  std::vector<Entry> entries_;
  std::vector<size_t> table_;   // open addressing: an entry's index + 1, 0 when free
};

}  // namespace evaluate
}  // namespace tarnwick

#endif  // TARNWICK_EVALUATE_FORM_SET_H
