// A table from byte strings to small numbers, built once with the program
// and read by every evaluation: the names of "properties" (an index into
// Node::properties) and the strings of an "enum". Open addressing over a
// power-of-two array at most half full, so a lookup that misses meets an
// empty place after a few steps; the hash reads a name in 8-byte words
// (hash_bytes).
// The strings are views of the program's own, which never move once the
// node table is complete.
#ifndef TARNWICK_PROGRAM_NAME_TABLE_H
#define TARNWICK_PROGRAM_NAME_TABLE_H

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarnwick {
namespace program {

// A hash of every byte of a string: words of 8 bytes (the last one may
// overlap the one before), or the bytes of a shorter string in one word.
inline uint64_t mix_word(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

inline uint64_t hash_bytes(const char* s, size_t n) {
  uint64_t h = mix_word(0x243F6A8885A308D3ull, n);
  if (n >= 8) {
    uint64_t w;
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&w, s + i, 8);
      h = mix_word(h, w);
    }
    std::memcpy(&w, s + n - 8, 8);
    return mix_word(h, w);
  }
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    return mix_word(h, (static_cast<uint64_t>(a) << 32) | b);
  }
  if (n == 0) return h;
  const uint64_t w = static_cast<unsigned char>(s[0]) | static_cast<uint64_t>(static_cast<unsigned char>(s[n / 2])) << 8 |
                     static_cast<uint64_t>(static_cast<unsigned char>(s[n - 1])) << 16;
  return mix_word(h, w);
}

class NameTable {
 public:
  static const uint32_t kMissing = UINT32_MAX;


  // Adds `name` with `value` unless it is there already.
  void add(std::string_view name, uint32_t value) {
    perfect_.clear();  // until seal() is called again
    if ((count_ + 1) * 2 > places_.size()) grow();
    if (!insert(name, value)) return;
    ++count_;
    if (few_.size() < kFew) few_.push_back(Place{name.empty() ? "" : name.data(), static_cast<uint32_t>(name.size()), value});
  }

  // Once every name is added: looks for a hash of a name's length and outer
  // bytes (outline) that sends every name to a place of its own in a small
  // array, so that find() reads one place and compares one name. Tables of
  // many names, or of names alike in length and outer bytes, keep the
  // general way.
  void seal() {
    perfect_.clear();
    if (count_ > kMaxPerfect) return;
    std::vector<uint64_t> outlines;
    for (const Place& p : places_)
      if (p.data) outlines.push_back(outline(p.data, p.length));
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (unsigned bits = 1; bits <= 10; ++bits) {
      const size_t size = size_t(1) << bits;
      if (size < 2 * count_) continue;
      if (size > 8 * count_ && size > 2) break;
      for (int attempt = 0; attempt < 64; ++attempt) {
        seed = mix_word(seed, attempt) | 1;
        std::vector<char> taken(size, 0);
        bool distinct = true;
        for (uint64_t o : outlines) {
          const size_t at = static_cast<size_t>((o * seed) >> (64 - bits));
          if (taken[at]) {
            distinct = false;
            break;
          }
          taken[at] = 1;
        }
        if (!distinct) continue;
        perfect_.assign(size, Place{nullptr, kNoLength, 0});
        for (const Place& p : places_)
          if (p.data) perfect_[static_cast<size_t>((outline(p.data, p.length) * seed) >> (64 - bits))] = p;
        perfect_seed_ = seed;
        perfect_shift_ = 64 - bits;
        return;
      }
    }
  }

  // A table of a few names is read in order, the length first: cheaper than
  // hashing.
#if defined(__GNUC__)
  __attribute__((always_inline))
#endif
  uint32_t find(const char* s, size_t n) const {
    if (!perfect_.empty()) {
      const Place& p = perfect_[static_cast<size_t>((outline(s, n) * perfect_seed_) >> perfect_shift_)];
      return p.length == n && same_bytes(p.data, s, n) ? p.value : kMissing;
    }
    if (count_ <= kFew) {
      for (const Place& p : few_)
        if (p.length == n && same_bytes(p.data, s, n)) return p.value;
      return kMissing;
    }
    for (size_t i = hash_bytes(s, n) & mask_;; i = (i + 1) & mask_) {
      const Place& p = places_[i];
      if (!p.data) return kMissing;
      if (p.length == n && same_bytes(p.data, s, n)) return p.value;
    }
  }

 private:
  struct Place {
    const char* data = nullptr;  // null: empty
    uint32_t length = 0;
    uint32_t value = 0;
  };

  // The length and the first and last four bytes of a name (its first,
  // middle and last bytes when shorter) in one word, which seal()'s seed
  // multiplies into a place.
  static uint64_t outline(const char* s, size_t n) {
    uint64_t w;
    if (n >= 4) {
      w = static_cast<uint64_t>(word32(s)) << 32 | word32(s + n - 4);
    } else if (n > 0) {
      w = static_cast<unsigned char>(s[0]) | static_cast<uint64_t>(static_cast<unsigned char>(s[n / 2])) << 8 |
          static_cast<uint64_t>(static_cast<unsigned char>(s[n - 1])) << 16;
    } else {
      w = 0;
    }
    return w ^ n;
  }

#if defined(__GNUC__)
  __attribute__((always_inline))
#endif
  static bool same_bytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
      for (; n > 8; n -= 8, a += 8, b += 8)
        if (word64(a) != word64(b)) return false;
      return word64(a + n - 8) == word64(b + n - 8);
    }
    // Fewer than 8 bytes: two words that may overlap.
    if (n >= 4) return word32(a) == word32(b) && word32(a + n - 4) == word32(b + n - 4);
    if (n >= 2) return word16(a) == word16(b) && a[n - 1] == b[n - 1];
    return n == 0 || *a == *b;
  }
  static uint64_t word64(const char* s) {
    uint64_t w;
    std::memcpy(&w, s, 8);
    return w;
  }
  static uint32_t word32(const char* s) {
    uint32_t w;
    std::memcpy(&w, s, 4);
    return w;
  }
  static uint16_t word16(const char* s) {
    uint16_t w;
    std::memcpy(&w, s, 2);
    return w;
  }
  bool insert(std::string_view name, uint32_t value) {
    static const char kNone[1] = {'\0'};  // the data of an empty name, never null
    const char* data = name.empty() ? kNone : name.data();
    for (size_t i = hash_bytes(data, name.size()) & mask_;; i = (i + 1) & mask_) {
      Place& p = places_[i];
      if (!p.data) {
        p.data = data;
        p.length = static_cast<uint32_t>(name.size());
        p.value = value;
        return true;
      }
      if (p.length == name.size() && same_bytes(p.data, data, name.size())) return false;
    }
  }
  void grow() {
    std::vector<Place> old;
    old.swap(places_);
    places_.resize(old.empty() ? 8 : old.size() * 2);
    mask_ = places_.size() - 1;
    for (const Place& p : old)
      if (p.data) insert(std::string_view(p.data, p.length), p.value);
  }

  static const size_t kFew = 4;
  static const size_t kMaxPerfect = 32;
  static const uint32_t kNoLength = UINT32_MAX;  // of an empty place of perfect_: no name has it
  std::vector<Place> perfect_;  // empty: none found (seal)
  uint64_t perfect_seed_ = 0;
  unsigned perfect_shift_ = 0;
  std::vector<Place> places_;
  std::vector<Place> few_;  // the first kFew names, in the order added
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace program
}  // namespace tarnwick

#endif  // TARNWICK_PROGRAM_NAME_TABLE_H
