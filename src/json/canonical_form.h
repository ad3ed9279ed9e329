// The canonical form of a JSON value, built from its events: equal forms mean
// equal values as "enum", "const" and "uniqueItems" compare them (object
// members in any order, 1 equal to 1.0, -0.0 different from 0, strings as
// their bytes). A number is its integer value and its double's bits; an
// object's members are sorted by their forms when it ends.
//
// A limit makes the form give up once it has grown past the size of the one
// form it will be compared with ("const"): it then keeps nothing and reports
// over(), and the value cannot be equal.
#ifndef TARNWICK_JSON_CANONICAL_FORM_H
#define TARNWICK_JSON_CANONICAL_FORM_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

// The form of a string (or member name) of `n` bytes at `s`, appended to
// `out`: 's', the length in 8 bytes big-endian, the bytes.
inline void append_string_form(std::string& out, const char* s, size_t n) {
  char head[9];
  head[0] = 's';
  for (int i = 0; i < 8; ++i) head[1 + i] = static_cast<char>((static_cast<uint64_t>(n) >> (8 * (7 - i))) & 0xff);
  out.append(head, 9);
  out.append(s, n);
}

class CanonicalForm {
 public:
  CanonicalForm() : depth_(0), limit_(static_cast<size_t>(-1)), over_(false) {}

  // The memory of the last form is kept for the next.
  void reset(size_t limit = static_cast<size_t>(-1)) {
    form_.clear();
    depth_ = 0;
    limit_ = limit;
    over_ = false;
  }
  bool over() const { return over_; }
  const std::string& form() const { return form_; }
  std::string& form() { return form_; }

  void Null() { tag('n'); }
  void Bool(bool b) { tag(b ? 't' : 'f'); }
  void Int(int i) { number(static_cast<uint64_t>(static_cast<int64_t>(i)), static_cast<double>(i)); }
  void Uint(unsigned u) { number(u, static_cast<double>(u)); }
  void Int64(int64_t i) { number(static_cast<uint64_t>(i), static_cast<double>(i)); }
  void Uint64(uint64_t u) { number(u, static_cast<double>(u)); }
  void Double(double d) {
    uint64_t integer = uint64_t(1) << 63;
    if (d < 0) {
      if (d >= -9223372036854775808.0) integer = static_cast<uint64_t>(static_cast<int64_t>(d));
    } else if (d < 18446744073709551616.0) {
      integer = static_cast<uint64_t>(d);
    }
    number(integer, d);
  }
  void String(const char* s, size_t n) { string_bytes(s, n); }
  void Key(const char* s, size_t n) {
    if (over_) return;
    if (depth_) frames_[depth_ - 1].members.push_back(form_.size());
    string_bytes(s, n);
  }
  void StartObject() { open('O'); }
  void EndObject() {
    if (over_) return;
    const std::vector<size_t>& members = frames_[--depth_].members;
    if (members.size() > 1) sort_members(members);
    form_ += '}';
    check();
  }
  void StartArray() { open('A'); }
  void EndArray() {
    if (over_) return;
    --depth_;
    form_ += ']';
    check();
  }

 private:
  struct Frame {
    std::vector<size_t> members;  // where each member (name, then value) begins
  };

  void open(char tag) {
    if (over_) return;
    if (depth_ == frames_.size()) frames_.emplace_back();
    frames_[depth_++].members.clear();
    form_ += tag;
    check();
  }
  // Sorted as strings of bytes (std::string's order), in buffers kept from
  // one object to the next.
  void sort_members(const std::vector<size_t>& at) {
    spans_.clear();
    for (size_t i = 0; i < at.size(); ++i) {
      const size_t end = i + 1 < at.size() ? at[i + 1] : form_.size();
      spans_.push_back(Span{at[i], end - at[i]});
    }
    const char* bytes = form_.data();
    std::sort(spans_.begin(), spans_.end(), [bytes](const Span& a, const Span& b) {
      const int c = std::memcmp(bytes + a.begin, bytes + b.begin, std::min(a.length, b.length));
      return c != 0 ? c < 0 : a.length < b.length;
    });
    sorted_.clear();
    for (const Span& s : spans_) sorted_.append(form_, s.begin, s.length);
    form_.replace(at[0], sorted_.size(), sorted_);
  }
  void check() {
    if (form_.size() > limit_) give_up();
  }
  // The form stays within its limit and one piece more, so its memory is
  // kept.
  void give_up() {
    over_ = true;
    form_.clear();
    depth_ = 0;
  }
  void tag(char t) {
    if (over_) return;
    form_ += t;
    check();
  }
  void number(uint64_t integer, double d) {
    if (over_) return;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    form_ += 'N';
    append64(integer);
    append64(bits);
    check();
  }
  void string_bytes(const char* s, size_t n) {
    if (over_) return;
    if (n > limit_) return give_up();  // never copied
    append_string_form(form_, s, n);
    check();
  }
  void append64(uint64_t x) {  // big-endian
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>((x >> (8 * (7 - i))) & 0xff);
    form_.append(b, 8);
  }

  struct Span {
    size_t begin, length;
  };

  std::string form_;
  std::vector<Frame> frames_;  // the first depth_ are open
  size_t depth_;
  std::vector<Span> spans_;
  std::string sorted_;
  size_t limit_;
  bool over_;
};

// The bytes of the string whose form is `form`, when it is a string's.
inline bool string_of_form(const std::string& form, const char** bytes, size_t* length) {
  if (form.size() < 9 || form[0] != 's') return false;
  *bytes = form.data() + 9;
  *length = form.size() - 9;
  return true;
}

// The canonical form of a parsed value (rapidjson's Value::Accept order).
template <class Value>
void add_canonical_form(CanonicalForm& form, const Value& v) {
  struct Feed {
    CanonicalForm& form;
    bool Null() { form.Null(); return true; }
    bool Bool(bool b) { form.Bool(b); return true; }
    bool Int(int i) { form.Int(i); return true; }
    bool Uint(unsigned u) { form.Uint(u); return true; }
    bool Int64(int64_t i) { form.Int64(i); return true; }
    bool Uint64(uint64_t u) { form.Uint64(u); return true; }
    bool Double(double d) { form.Double(d); return true; }
    bool RawNumber(const char* s, unsigned n, bool) { form.String(s, n); return true; }
    bool String(const char* s, unsigned n, bool) { form.String(s, n); return true; }
    bool StartObject() { form.StartObject(); return true; }
    bool Key(const char* s, unsigned n, bool) { form.Key(s, n); return true; }
    bool EndObject(unsigned) { form.EndObject(); return true; }
    bool StartArray() { form.StartArray(); return true; }
    bool EndArray(unsigned) { form.EndArray(); return true; }
  } feed = {form};
  v.Accept(feed);
}

}  // namespace tarnwick

#endif  // TARNWICK_JSON_CANONICAL_FORM_H
