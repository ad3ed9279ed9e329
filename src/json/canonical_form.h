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

class CanonicalForm {
 public:
  CanonicalForm() : limit_(static_cast<size_t>(-1)), over_(false) {}

  void reset(size_t limit = static_cast<size_t>(-1)) {
    form_.clear();
    frames_.clear();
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
  void String(const char* s, size_t n) { bytes('s', s, n); }
  void Key(const char* s, size_t n) {
    if (over_) return;
    if (!frames_.empty()) frames_.back().members.push_back(form_.size());
    bytes('s', s, n);
  }
  void StartObject() { open('O'); }
  void EndObject() {
    if (over_) return;
    Frame frame;
    std::swap(frame, frames_.back());
    frames_.pop_back();
    if (frame.members.size() > 1) sort_members(frame.members);
    form_ += '}';
    check();
  }
  void StartArray() { open('A'); }
  void EndArray() {
    if (over_) return;
    frames_.pop_back();
    form_ += ']';
    check();
  }

 private:
  struct Frame {
    std::vector<size_t> members;  // where each member (name, then value) begins
  };

  void open(char tag) {
    if (over_) return;
    frames_.push_back(Frame());
    form_ += tag;
    check();
  }
  void sort_members(const std::vector<size_t>& at) {
    std::vector<std::string> members;
    members.reserve(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
      const size_t end = i + 1 < at.size() ? at[i + 1] : form_.size();
      members.push_back(form_.substr(at[i], end - at[i]));
    }
    std::sort(members.begin(), members.end());
    form_.resize(at[0]);
    for (size_t i = 0; i < members.size(); ++i) form_ += members[i];
  }
  void check() {
    if (form_.size() > limit_) give_up();
  }
  void give_up() {
    over_ = true;
    std::string().swap(form_);
    std::vector<Frame>().swap(frames_);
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
  void bytes(char t, const char* s, size_t n) {
    if (over_) return;
    form_ += t;
    append64(n);
    if (n > limit_) return give_up();  // never copied
    form_.append(s, n);
    check();
  }
  void append64(uint64_t x) {
    for (int i = 7; i >= 0; --i) form_ += static_cast<char>((x >> (8 * i)) & 0xff);
  }

  std::string form_;
  std::vector<Frame> frames_;
  size_t limit_;
  bool over_;
};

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
