// The evaluation of one document against a program, driven by the Reader's
// events (through json::ReaderGuard); the document is never built.
//
// An evaluation applies one schema to one value and everything inside it: a
// stack of frames, one per open value, each holding its node and what the
// node's keywords gather (the member or element being read, the names seen,
// the canonical form for "enum", "const" and "uniqueItems"). Every in-place
// sub-schema of a value (allOf, anyOf, oneOf, not, schema dependencies,
// if/then/else), every pattern schema of a member and the "contains" of an
// element gets an evaluation of its own, kept in the frame and handed the
// same events side by side; it judges only when the value ends. A nested
// evaluation reads a value that nothing judges (on the empty schema, with no
// pattern schema and no uniqueness of its array) on no frame at all.
//
// In the all-errors mode (collect_errors) the in-place evaluations of
// "allOf", a "$ref" beside other keywords, "$dynamicRef", "$recursiveRef",
// schema dependencies and pattern schemas, under the top evaluation or
// under one such, record their errors as the top's and read on.
//
// The top evaluation stops at the first violation, and at the event that
// makes a failure of an in-place sub-schema certain where nothing else could
// be reported first (Node::stop), with the report the end of the value would
// give. Evaluations are reused from one document to the next.
#ifndef TARNWICK_EVALUATE_EVALUATOR_H
#define TARNWICK_EVALUATE_EVALUATOR_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "../json/canonical_form.h"
#include "../json/numbers.h"
#include "../program/program.h"
#include "budgets.h"
#include "number_bounds.h"

#if defined(__GNUC__)
#define TARNWICK_COLD __attribute__((cold, noinline))
#define TARNWICK_INLINE __attribute__((always_inline)) inline
#else
#define TARNWICK_COLD
#define TARNWICK_INLINE inline
#endif

namespace tarnwick {
namespace evaluate {

using program::NodeId;

// A reader event.
struct Event {
  enum Kind { kNull, kBool, kInt, kUint, kInt64, kUint64, kDouble, kString, kStartObject, kKey, kEndObject,
              kStartArray, kEndArray } kind;
  bool b;
  int64_t i;
  uint64_t u;
  double d;
  const char* s;
  uint32_t n;  // string length, member or element count
};

// The event of each kind of scanned number (NumberValue::Kind, but
// kOutOfRange).
constexpr Event::Kind kNumberKinds[] = {Event::kUint, Event::kUint64, Event::kInt, Event::kInt64, Event::kDouble};

// The reported violation: both pointers in URI fragment form, and the
// detail a person reads (verdict/details.h).
struct Violation {
  std::string schema_pointer;
  const char* keyword;  // null when none was recorded
  std::string document_pointer;
  std::string detail;
};

// What the all-errors mode knows of the value an error was found at.
struct ValueFacts {
  Event::Kind kind = Event::kNull;
  bool known = false;
  std::string value;   // a scalar as JSON text, cut
  std::string member;  // a member name read
  int64_t count = -1;  // code points of a string, members or elements at a container's end
};

class Evaluator {
 public:
  explicit Evaluator(const program::Program& program);
  ~Evaluator();
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // Ready for the next document.
  void reset();
  bool valid() const;
  Violation violation() const;

  // The all-errors mode, from the next reset() on: the top evaluation
  // records every error and reads on, up to `max_errors` of them (0: the
  // first-violation mode, the default). The errors inside "allOf", a
  // "$ref" beside other keywords, "$dynamicRef", "$recursiveRef" and the
  // pattern schemas of a member and a schema dependency whose member is
  // there are errors of their own; any other failed in-place sub-schema
  // ("anyOf", "oneOf", "not", "then", "else") is one error of the schema
  // holding it.
  void collect_errors(size_t max_errors) { max_errors_ = max_errors; }
  size_t max_errors() const { return max_errors_; }
  const std::vector<Violation>& errors() const { return errors_; }
  // Whether reading stopped at error max_errors + 1, and where it was.
  bool errors_truncated() const { return truncated_; }
  const std::string& truncated_at() const { return truncated_at_; }
  // The units of nested work the document has taken so far (budgets.h).
  uint64_t nested_work() const { return spent_.nested_work; }

  // The Reader's handler.
  bool Null() { return top_event(Event{Event::kNull, false, 0, 0, 0, nullptr, 0}); }
  bool Bool(bool b) { return top_event(Event{Event::kBool, b, 0, 0, 0, nullptr, 0}); }
  bool Int(int i) { return top_event(Event{Event::kInt, false, i, 0, 0, nullptr, 0}); }
  bool Uint(unsigned u) { return top_event(Event{Event::kUint, false, 0, u, 0, nullptr, 0}); }
  bool Int64(int64_t i) { return top_event(Event{Event::kInt64, false, i, 0, 0, nullptr, 0}); }
  bool Uint64(uint64_t u) { return top_event(Event{Event::kUint64, false, 0, u, 0, nullptr, 0}); }
  bool Double(double d) { return top_event(Event{Event::kDouble, false, 0, 0, d, nullptr, 0}); }
  // A number as the reader's guard scanned it (never out of range): the
  // event its call by kind above would make, without a branch per kind.
  bool Number(const NumberValue& v) {
    const bool negative = v.kind == NumberValue::kInt || v.kind == NumberValue::kInt64;
    const bool positive = v.kind == NumberValue::kUint || v.kind == NumberValue::kUint64;
    return top_event(Event{kNumberKinds[v.kind], false, negative ? static_cast<int64_t>(0 - v.magnitude) : 0,
                           positive ? v.magnitude : 0, v.kind == NumberValue::kDouble ? v.d : 0, nullptr, 0});
  }
  bool String(const char* s, unsigned n, bool) { return top_event(Event{Event::kString, false, 0, 0, 0, s, n}); }
  bool Key(const char* s, unsigned n, bool) { return top_event(Event{Event::kKey, false, 0, 0, 0, s, n}); }
  bool StartObject() { return top_event(Event{Event::kStartObject, false, 0, 0, 0, nullptr, 0}); }
  bool EndObject(unsigned n) { return top_event(Event{Event::kEndObject, false, 0, 0, 0, nullptr, n}); }
  bool StartArray() { return top_event(Event{Event::kStartArray, false, 0, 0, 0, nullptr, 0}); }
  bool EndArray(unsigned n) { return top_event(Event{Event::kEndArray, false, 0, 0, 0, nullptr, n}); }

  struct Frame;
  struct Evaluation;

 private:
  bool top_event(const Event& e);
  TARNWICK_INLINE bool handle(Evaluation& v, const Event& e);
  bool dispatch(Evaluation& v, const Event& e);
  bool scalar(Evaluation& v, const Event& e);
  bool top_scalar(const Event& e);
  __attribute__((noinline)) bool top_scalar_on_frame(const Event& e);
  bool unique_scalar(Frame& array, const Event& e);
  TARNWICK_INLINE bool judged_alone(Evaluation& v, NodeId node, const Event& e);
  TARNWICK_INLINE bool number_holds(NodeId node, const Event& e) const;
  bool nested_scalar(Evaluation& v, const Event& e);
  bool equals_const(NodeId node, const Event& e);
  bool start_container(Evaluation& v, const Event& e);
  bool key(Evaluation& v, const Event& e);
  bool end_container(Evaluation& v, const Event& e);
  TARNWICK_INLINE bool forward(Evaluation& v, const Event& e);
  bool forward_to_listeners(Evaluation& v, const Event& e);
  bool forward_all(Evaluation& v, const Event& e);
  enum Begun { kBegun, kRefused, kPassedOver };
  Begun begin_value(Evaluation& v);
  TARNWICK_INLINE bool skipped_event(Evaluation& v, const Event& e);
  bool end_value(Evaluation& v);
  void stop_at(Evaluation& v, size_t frame, const char* keyword);

  // The node's own keywords on one frame.
  // Read for every value: inlined where it is called.
  TARNWICK_INLINE bool choose_value(Frame& f);
  bool check_value(Evaluation& v, Frame& f, const Event& e);
  TARNWICK_INLINE bool check_scalar(Evaluation& v, Frame& f, const Event& e);
  bool check_integer(Frame& f, int64_t i);
  bool check_unsigned(Frame& f, uint64_t u);
  bool check_double(Frame& f, double d);
  bool check_string(Evaluation& v, Frame& f, const char* s, uint32_t n);
  TARNWICK_INLINE bool check_key(Evaluation& v, Frame& f, const char* s, uint32_t n);
  bool check_end_object(Frame& f, uint32_t members);
  bool check_end_array(Frame& f, uint32_t elements);
  bool check_dependent(Frame& f);
  void count_contained(Frame& array);
  const char* contains_failure(const Frame& array) const;
  // unevaluatedProperties (end of evaluator.cpp).
  static bool judges_unevaluated(const program::Node& n);
  void judge_unevaluated(Frame& f, const char* s, uint32_t length);
  void ask_names(Evaluation& v, const Frame& f, uint32_t id, bool object);
  bool slot_applied(const Frame& f, uint32_t slot) const;
  bool evaluated_in_place(const Frame& f, size_t j) const;
  bool undecided_evaluated(const Frame& f) const;
  void answer_names(Evaluation& v, const Frame& f);
  // unevaluatedItems (end of evaluator.cpp).
  static bool judges_unevaluated_items(const program::Node& n);
  void start_unevaluated_items(Evaluation& v, Frame& f);
  void choose_unevaluated_item(Frame& f);
  void refused_unevaluated(Frame& parent);
  bool undecided_items_evaluated(const Frame& f) const;
  void answer_indexes(Evaluation& v, const Frame& f);
  bool check_end(Frame& f, Frame* below);
  bool start_parallel(Evaluation& v, Frame& f, bool object);
  bool hand_to_union(Evaluation& v, Frame& f, const Event& e);
  bool settle_union(Evaluation& v, Frame& f, const Event& e);
  void make_branch(Evaluation& v, Frame& f, uint32_t slot, bool tag_read);
  bool name_accepted(Evaluation& v, NodeId names, const char* s, uint32_t n);

  Frame& push_frame(Evaluation& v, NodeId node);
  void pop_frame(Evaluation& v);
  void note_listener(Evaluation& v);
  void release(Frame& f);
  void reset_frame(Frame& f, NodeId node);
  uint32_t create(NodeId root, unsigned level);
  void destroy(uint32_t id);
  bool is_valid(uint32_t id) const;
  bool passed(uint32_t id) const;
  bool told_valid(uint32_t id) const;
  bool rows_given(uint32_t id) const;
  TARNWICK_INLINE void count_value(Evaluation& v);
  TARNWICK_INLINE void keep_name(const Event& e);
  void make_room_for_name(size_t length);
  TARNWICK_INLINE bool plain_key(Frame& f, const char* s, uint32_t length);
  bool top_plain_key(const Event& e);
  int32_t acquire_form(size_t limit);
  void feed(int32_t form, const Event& e);
  static void feed_form(CanonicalForm& form, const Event& e);
  bool in_enum(NodeId node, const Event& e);
  bool const_outgrown(const Frame& f) const;
  const char* decided(const Frame& f) const;

  // Errors and their details (end of evaluator.cpp).
  // A nested evaluation's failure costs a test; the top evaluation's goes
  // out of line (report_failure).
  inline bool fail(Frame& f, const char* keyword, NodeId node = program::kNoNode,
                   const std::string* member = nullptr);
  TARNWICK_COLD bool report_failure(Frame& f, const char* keyword, NodeId node, const std::string* member);
  TARNWICK_COLD bool refuse_item(Frame& f);
  inline bool top_frame(const Frame& f) const;
  bool collecting(const Frame& f) const;
  TARNWICK_COLD bool report_nested(Frame& f, const char* keyword, NodeId node, const std::string* member);
  Evaluation* recorder_of(const Frame& f) const;
  void record_slots(Evaluation& v, const Frame& f);
  void record_into(Evaluation& v, uint32_t id);
  void forget_recorder(Evaluation& v, uint32_t id);
  Violation error_of(const Frame& f, const char* keyword, NodeId node, const std::string* member) const;
  bool deliver(Evaluation* from, Violation&& error);
  bool release_held(Frame& f, uint32_t id);
  std::string current_pointer() const;
  static ValueFacts facts_of_event(const Event& e);
  std::string detail_of(const Frame& f, const char* keyword, NodeId node, const ValueFacts* value,
                        const std::string* member) const;
  std::string branch_text(const Frame& f, const char* keyword, const std::string* member) const;
  std::string first_error_text(uint32_t id) const;
  size_t failure_depth(uint32_t id) const;

  const program::Program& program_;
  std::unique_ptr<Evaluation> top_;
  std::vector<std::unique_ptr<Evaluation> > pool_;
  std::vector<uint32_t> free_;
  std::vector<CanonicalForm> forms_;
  std::vector<int32_t> free_forms_;
  std::unique_ptr<Frame> scratch_;
  std::unique_ptr<Frame> quick_;  // of a scalar's checks alone (top_scalar)
  std::unique_ptr<Frame> name_check_;  // of a member name under "propertyNames"
  CanonicalForm tag_form_;  // of a tagged union's tag value
  // By node: whether a scalar it judges needs a frame (top_scalar).
  enum ScalarJudging : char { kNeedsFrame, kChecksAlone, kChecksAndEnum, kChecksAndConst };
  std::vector<ScalarJudging> judged_alone_;
  // By node: whether a member name is judged by "properties" and
  // "additionalProperties" alone (plain_key).
  std::vector<char> plain_keys_;
  bool dependency_stops_ = false;  // the program's any_dependency_stop
  std::vector<char> starts_parallel_, checks_end_;  // by node
  std::vector<NumberBounds> number_bounds_;  // by node (number_holds)
  CanonicalForm scalar_form_;  // of a scalar judged without a frame under "enum", "const" or "uniqueItems"
  // The open members' names of the top evaluation, one after the other.
  std::vector<char> name_bytes_;
  std::vector<size_t> name_ends_ = std::vector<size_t>(1, 0);
  size_t name_count_;
  Spent spent_;
  // The all-errors mode (collect_errors) and its record; the event being
  // read, for the details of its errors.
  size_t max_errors_ = 0;
  std::vector<Violation> errors_;
  bool truncated_ = false;
  std::string truncated_at_;
  const Event* current_ = nullptr;
  std::vector<uint32_t> recorders_;  // the recording evaluations (Evaluation::records)
  bool array_end_ = false;  // the top evaluation hands an array's end to its listeners
  const Frame* top_frames_ = nullptr;  // top_->frames.data(), kept where the stack grows
  // The first-violation mode: what the event that ended the read showed.
  ValueFacts failed_;
};

}  // namespace evaluate
}  // namespace tarnwick

#endif  // TARNWICK_EVALUATE_EVALUATOR_H
