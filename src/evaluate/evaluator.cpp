#include "evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../json/copy_bytes.h"
#include "../program/references.h"
#include "../verdict/details.h"
#include "code_points.h"
#include "form_set.h"
#include "number_bounds.h"
#include "number_checks.h"

namespace tarnwick {
namespace evaluate {

using program::kEmptyNode;
using program::kNoNode;
using program::kNoSlot;
using program::kUnbounded;
using program::Node;

namespace {

// How the evaluations of a member's pattern schemas judge it.
enum PatternKind : uint8_t {
  kPatternsOnly,         // every pattern schema must accept the value
  kPatternsAndProperty,  // and so must the property's schema (the last)
  kContainsCheck,        // the "contains" of the array, tried on an element
  kUnevaluatedCheck,     // "unevaluatedProperties" or "unevaluatedItems" alone, on a member or element
                         // nothing else of its value judged
  kItemsCheck            // "contains" in [0] and "unevaluatedItems" in [1], on an element
};

bool is_scalar(Event::Kind k) { return k <= Event::kString; }

// The slots of a tagged union's branches that are not made (Evaluator::
// settle_union) hold one of two evaluations create() never gives out: one
// never valid, so it ignores every event, and one that stands for a branch
// still to be made and is handed no event.
const uint32_t kFailedBranch = 0;
const uint32_t kBranchNotMade = 1;

bool is_placeholder(uint32_t id) { return id <= kBranchNotMade; }

// Where a frame stands with its tagged union (Node::tagged_union).
enum UnionState : uint8_t {
  kUnionSettled,    // the branches are made, or there is no union
  kUnionWaiting,    // the object has begun; its branches wait for the first member
  kUnionTagFirst    // the first member's name is the tag; its value picks the branch
};

const Event kStartObjectEvent = {Event::kStartObject, false, 0, 0, 0, nullptr, 0};

const char* type_failure(const Node& n) { return n.rejects_all ? "false" : "type"; }

}  // namespace

// What forward() reads for every frame at every event comes first, in one
// cache line.
struct Evaluator::Frame {
  int32_t form = -1;
  uint8_t union_state = kUnionSettled;
  std::vector<uint32_t> evaluations;  // one per slot of the node
  std::vector<uint32_t> pattern_evaluations;
  NodeId node = kEmptyNode;
  bool in_array = false;
  uint32_t element_index = 0;
  NodeId value_node = kNoNode;  // of the member or element being read
  bool value_uniqueness = false;
  bool array_uniqueness = false;  // this value is an element of an array under "uniqueItems"
  std::vector<NodeId> pattern_schemas;  // the member's; an array's unmatched "contains" in [0]
  uint32_t pattern_count = 0;
  uint32_t contains_matched = 0;  // the elements of an array that "contains" accepted
  uint8_t value_pattern_kind = kPatternsOnly, object_pattern_kind = kPatternsOnly;
  std::vector<char> present;  // by property index
  bool has_present = false;
  FormSet seen;
  const char* invalid_keyword = nullptr;
  bool listening = false;  // counted in its evaluation's listeners
  // Under "unevaluatedProperties": the names of the members it refused that
  // only an in-place sub-schema may still have evaluated, and the name of
  // the member it is judging.
  std::vector<std::string> undecided;
  std::string pending_name;
  // The same for "unevaluatedItems": the indexes of the elements it refused,
  // and (2020-12, where "contains" evaluates) those "contains" accepted.
  bool items_unevaluated = false;  // an array under a real "unevaluatedItems"
  bool track_contained = false;
  std::vector<uint32_t> undecided_items;
  std::vector<uint32_t> contained;
};

struct Evaluator::Evaluation {
  NodeId root = kEmptyNode;
  unsigned level = 0;
  bool valid = true;
  std::vector<Frame> frames;
  size_t depth = 0;
  // The frames on the stack with a form or evaluations, bottom first: events
  // are handed to these alone. They are counted when on top (note_listener)
  // and leave from the top, so the list stays in stack order.
  std::vector<uint32_t> listeners;
  // Containers open inside a value this evaluation reads without frames
  // (Evaluator::begin_value); 0 when it reads every value on a frame.
  size_t skipped = 0;
  // An in-place evaluation of an object under "unevaluatedProperties" or an
  // array under "unevaluatedItems" (of its own schema or an enclosing one
  // at the same value): the frame whose undecided names or indexes it
  // answers for, and, once its value has ended, which of them it evaluated.
  Evaluation* asked_by = nullptr;
  uint32_t asked_frame = 0;
  std::vector<char> covered;
  // The all-errors mode: an in-place evaluation whose errors are errors of
  // the value (allOf, "$ref" beside other keywords, "$dynamicRef",
  // "$recursiveRef", pattern schemas) records them as the top evaluation's
  // and reads on; `erred` once it has. `outer`: the recording evaluation
  // holding it, null under the top one. A schema dependency's evaluation
  // `holds` its errors (and those of the recording evaluations inside it)
  // until its object ends, when they count only if its member is there.
  bool records = false;
  uint32_t recorder_place = 0;  // its index in Evaluator::recorders_
  bool erred = false;
  bool holds = false;
  Evaluation* outer = nullptr;
  std::vector<Violation> held;
};

// Whether the evaluation must stop at this failure of `keyword` on `f`.
inline bool Evaluator::fail(Frame& f, const char* keyword, NodeId node, const std::string* member) {
  f.invalid_keyword = keyword;
  if (top_frame(f)) return report_failure(f, keyword, node, member);
  return !max_errors_ || report_nested(f, keyword, node, member);
}

// A frame of the top evaluation: one on its stack, or the scratch frame of
// a scalar (top_scalar).
inline bool Evaluator::top_frame(const Frame& f) const {
  return &f == scratch_.get() || (&f >= top_frames_ && &f < top_frames_ + top_->depth);
}

// Most events have no frame to go to.
TARNWICK_INLINE bool Evaluator::forward(Evaluation& v, const Event& e) {
  return v.listeners.empty() || forward_to_listeners(v, e);
}

Evaluator::Evaluator(const program::Program& program)
    : program_(program), top_(new Evaluation), scratch_(new Frame), quick_(new Frame), name_check_(new Frame),
      name_count_(0) {
  pool_.emplace_back(new Evaluation);  // kFailedBranch
  pool_.back()->valid = false;
  pool_.emplace_back(new Evaluation);  // kBranchNotMade
  judged_alone_.reserve(program.nodes.size());
  number_bounds_.reserve(program.nodes.size());
  plain_keys_.reserve(program.nodes.size());
  starts_parallel_.reserve(program.nodes.size());
  checks_end_.reserve(program.nodes.size());
  dependency_stops_ = program.any_dependency_stop;
  for (const Node& n : program.nodes) {
    number_bounds_.push_back(number_bounds_of(n));
    plain_keys_.push_back((n.property_names == kNoNode || n.property_names == kEmptyNode) && n.pattern_properties.empty() &&
                          !judges_unevaluated(n));
    // What start_parallel and check_end find to do on a value of the node
    // alone, without forms, evaluations or undecided members of its frame.
    starts_parallel_.push_back(n.has_enum || n.has_const || !n.slots.empty() || n.tagged_union.branches.count ||
                               n.unevaluated_properties != kNoNode || n.unevaluated_items != kNoNode);
    checks_end_.push_back(n.has_enum || n.has_slots() || n.has_const || n.if_slot != kNoSlot);
  }
  for (const Node& n : program.nodes)
    judged_alone_.push_back(!n.slots.empty() || (n.has_const && n.has_enum) ? kNeedsFrame
                            : n.has_const                                 ? kChecksAndConst
                            : n.has_enum                                  ? kChecksAndEnum
                                                                          : kChecksAlone);
  reset();
}

Evaluator::~Evaluator() {
  while (top_->depth) pop_frame(*top_);
  release(*scratch_);
  release(*name_check_);
}

// A budget thrown in the middle of an event may leave the scratch frames
// holding evaluations.
void Evaluator::reset() {
  while (top_->depth) pop_frame(*top_);
  release(*scratch_);
  release(*name_check_);
  top_->root = program_.root;
  top_->level = 0;
  top_->valid = true;
  top_->listeners.clear();
  recorders_.clear();
  name_count_ = 0;
  spent_ = Spent();
  errors_.clear();
  truncated_ = false;
  failed_.known = false;
}

bool Evaluator::valid() const { return top_->valid; }

Violation Evaluator::violation() const {
  Violation out;
  const Evaluation& v = *top_;
  if (v.depth == 0) {
    out.schema_pointer = "#";
    out.keyword = nullptr;
    out.document_pointer = "#";
    return out;
  }
  const Frame& top = v.frames[v.depth - 1];
  // A member's pattern schemas fail on the member's own frame, whose node is
  // the empty schema; the report names the object's schema, which holds
  // "patternProperties".
  const bool patterns = top.invalid_keyword && v.depth > 1 && std::strcmp(top.invalid_keyword, "patternProperties") == 0;
  const NodeId node = v.frames[v.depth - (patterns ? 2 : 1)].node;
  out.schema_pointer = program_.node(node).pointer;
  out.keyword = top.invalid_keyword;
  out.document_pointer = current_pointer();
  out.detail = detail_of(top, top.invalid_keyword, node, failed_.known ? &failed_ : nullptr, nullptr);
  return out;
}

// The pointer of the value (or member, or element) the top evaluation reads.
std::string Evaluator::current_pointer() const {
  const Evaluation& v = *top_;
  program::Path path;
  size_t next = 0;
  // Before its first element and at its end no element of an array is
  // being read (a recording evaluation's error there is the array's).
  for (size_t i = 0; i < v.depth; ++i) {
    const Frame& f = v.frames[i];
    if (f.in_array && (f.element_index == 0 || (array_end_ && i + 1 == v.depth))) continue;
    if (f.in_array) {
      path.push_back(program::Token{std::to_string(f.element_index - 1), 0});
    } else if (next < name_count_) {
      path.push_back(program::Token{std::string(name_bytes_.data() + name_ends_[next],
                                                name_ends_[next + 1] - name_ends_[next]), 0});
      ++next;
    }
  }
  return program::fragment_of(path);
}

// --- evaluations and frames --------------------------------------------------

uint32_t Evaluator::create(NodeId root, unsigned level) {
  if (spent_.live >= kMaxLiveEvaluations) throw validation_too_wide();
  spent_.nested(kNestedWorkPerEvaluation);
  if (level > kMaxLevels) throw validation_too_deep();
  uint32_t id;
  if (free_.empty()) {
    id = static_cast<uint32_t>(pool_.size());
    pool_.emplace_back(new Evaluation);
  } else {
    id = free_.back();
    free_.pop_back();
  }
  Evaluation& v = *pool_[id];
  v.root = root;
  v.level = level;
  v.valid = true;
  v.depth = 0;
  v.listeners.clear();
  v.skipped = 0;
  v.asked_by = nullptr;
  v.covered.clear();
  ++spent_.live;
  return id;
}

void Evaluator::destroy(uint32_t id) {
  Evaluation& v = *pool_[id];
  while (v.depth) pop_frame(v);
  if (v.records) forget_recorder(v, id);
  free_.push_back(id);
  --spent_.live;
}

// A recording evaluation that found errors reads on valid: whether it held
// is passed(), whether to add a row for its keyword told_valid().
bool Evaluator::is_valid(uint32_t id) const { return pool_[id]->valid; }

bool Evaluator::passed(uint32_t id) const { return pool_[id]->valid && !pool_[id]->erred; }

// Whether in-place evaluation `id` held, or told its failure in rows of its
// own (rows_given).
bool Evaluator::told_valid(uint32_t id) const { return is_valid(id) || rows_given(id); }

// Whether the failure of in-place evaluation `id` is told by rows of its
// own (it read its value to the end recording them), not by a row of the
// keyword holding it.
bool Evaluator::rows_given(uint32_t id) const { return pool_[id]->records && pool_[id]->valid; }

// Inlined into its three callers: out of line, the call costs the frames of
// every draft more than the draft-2019 fields it resets.
__attribute__((always_inline)) inline void Evaluator::reset_frame(Frame& f, NodeId node) {
  f.node = node;
  f.in_array = false;
  f.element_index = 0;
  f.value_node = kNoNode;
  f.value_uniqueness = false;
  f.array_uniqueness = false;
  f.pattern_schemas.clear();
  f.pattern_count = 0;
  f.value_pattern_kind = kPatternsOnly;
  f.object_pattern_kind = kPatternsOnly;
  f.form = -1;
  f.union_state = kUnionSettled;
  f.has_present = false;
  f.invalid_keyword = nullptr;
  f.listening = false;
  f.undecided.clear();
  f.items_unevaluated = false;
  f.track_contained = false;
  f.undecided_items.clear();
  f.contained.clear();
}

void Evaluator::release(Frame& f) {
  for (uint32_t id : f.evaluations)
    if (!is_placeholder(id)) destroy(id);
  f.evaluations.clear();
  for (uint32_t id : f.pattern_evaluations) destroy(id);
  f.pattern_evaluations.clear();
  if (f.form >= 0) free_forms_.push_back(f.form);
  f.form = -1;
  f.seen.clear();
}

Evaluator::Frame& Evaluator::push_frame(Evaluation& v, NodeId node) {
  if (v.depth == v.frames.size()) {
    v.frames.emplace_back();
    if (&v == top_.get()) top_frames_ = v.frames.data();
  }
  Frame& f = v.frames[v.depth++];
  reset_frame(f, node);
  return f;
}

void Evaluator::pop_frame(Evaluation& v) {
  Frame& f = v.frames[--v.depth];
  if (f.listening) v.listeners.pop_back();
  release(f);
}

// Counts the frame on top of `v` among the listeners once it has a form or
// evaluations.
void Evaluator::note_listener(Evaluation& v) {
  if (!v.depth) return;
  Frame& f = v.frames[v.depth - 1];
  if (!f.listening && (f.form >= 0 || !f.evaluations.empty() || !f.pattern_evaluations.empty())) {
    f.listening = true;
    v.listeners.push_back(static_cast<uint32_t>(v.depth - 1));
  }
}

int32_t Evaluator::acquire_form(size_t limit) {
  int32_t id;
  if (free_forms_.empty()) {
    id = static_cast<int32_t>(forms_.size());
    forms_.emplace_back();
  } else {
    id = free_forms_.back();
    free_forms_.pop_back();
  }
  forms_[id].reset(limit);
  return id;
}

void Evaluator::feed(int32_t id, const Event& e) { feed_form(forms_[id], e); }

void Evaluator::feed_form(CanonicalForm& form, const Event& e) {
  switch (e.kind) {
    case Event::kNull: form.Null(); break;
    case Event::kBool: form.Bool(e.b); break;
    case Event::kInt: form.Int(static_cast<int>(e.i)); break;
    case Event::kUint: form.Uint(static_cast<unsigned>(e.u)); break;
    case Event::kInt64: form.Int64(e.i); break;
    case Event::kUint64: form.Uint64(e.u); break;
    case Event::kDouble: form.Double(e.d); break;
    case Event::kString: form.String(e.s, e.n); break;
    case Event::kKey: form.Key(e.s, e.n); break;
    case Event::kStartObject: form.StartObject(); break;
    case Event::kEndObject: form.EndObject(); break;
    case Event::kStartArray: form.StartArray(); break;
    case Event::kEndArray: form.EndArray(); break;
  }
}

TARNWICK_INLINE void Evaluator::count_value(Evaluation& v) {
  if (&v == top_.get())
    ++spent_.values;
  else
    spent_.nested(1 + v.depth + v.skipped);
}

// --- events ------------------------------------------------------------------

// The top evaluation reads every value on frames.
bool Evaluator::top_event(const Event& e) {
  current_ = &e;
  Evaluation& v = *top_;
  // Most events are scalars of the top evaluation (scalar()'s first test).
  if (is_scalar(e.kind) && v.valid && v.depth) {
    const Frame& parent = v.frames[v.depth - 1];
    if (parent.pattern_count == 0 && !parent.items_unevaluated) return top_scalar(e);
  }
  // Most names: no frame listens, so no evaluation is handed the name and
  // none can make a dependency's failure certain; the object's node judges
  // it alone (plain_key).
  if (e.kind == Event::kKey && v.valid && v.listeners.empty() && plain_keys_[v.frames[v.depth - 1].node])
    return top_plain_key(e);
  return dispatch(v, e);
}

bool Evaluator::top_plain_key(const Event& e) {
  Evaluation& v = *top_;
  keep_name(e);
  return plain_key(v.frames[v.depth - 1], e.s, e.n) || (v.valid = false);
}

TARNWICK_INLINE bool Evaluator::handle(Evaluation& v, const Event& e) {
  if (v.skipped) return skipped_event(v, e);
  return dispatch(v, e);
}

bool Evaluator::dispatch(Evaluation& v, const Event& e) {
  if (is_scalar(e.kind)) return scalar(v, e);
  switch (e.kind) {
    case Event::kStartObject:
    case Event::kStartArray: return start_container(v, e);
    case Event::kKey: return key(v, e);
    default: return end_container(v, e);
  }
}

bool Evaluator::scalar(Evaluation& v, const Event& e) {
  if (!v.valid) return false;
  if (v.depth && v.frames[v.depth - 1].pattern_count == 0 && !v.frames[v.depth - 1].items_unevaluated)
    return &v == top_.get() ? top_scalar(e) : nested_scalar(v, e);
  const Begun begun = begin_value(v);
  if (begun == kRefused) return v.valid = false;
  if (begun == kPassedOver) return forward(v, e);
  const bool checked = check_value(v, v.frames[v.depth - 1], e);
  note_listener(v);
  if (!checked) return v.valid = false;
  if (!forward(v, e)) return false;
  return v.valid = end_value(v);
}

// A scalar of the top evaluation is judged on a frame of its own that goes
// on the stack only when it must: when its node gives it evaluations, or it
// fails (the stack is then the one a report reads).
bool Evaluator::top_scalar(const Event& e) {
  Evaluation& v = *top_;
  const size_t p = v.depth - 1;
  count_value(v);
  if (!choose_value(v.frames[p])) {
    ++v.frames[p].element_index;
    return v.valid = false;
  }
  // A node that gives a scalar nothing to gather (no slot, form or
  // uniqueness) judges it with its own checks alone: on success nothing else
  // happens; on failure the general way below judges it again and reports.
  // The checks alone run on a frame of their own, which records no error.
  // An element of an array under "uniqueItems" is then compared with those
  // before it by its canonical form (an element is never a member, so no
  // name is let go).
  const NodeId node = v.frames[p].value_node;
  if (node != kNoNode && judged_alone_[node] != kNeedsFrame) {
    if (judged_alone(v, node, e)) {
      if (!forward(v, e)) return false;
      if (v.frames[p].value_uniqueness) return unique_scalar(v.frames[p], e);
      if (!v.frames[p].in_array) --name_count_;
      return true;
    }
  }
  return top_scalar_on_frame(e);
}

// Whether scalar `e` holds under `node`, which gives it nothing to gather
// (no slot, pattern schema or uniqueness): its checks alone, then its
// "enum" or "const" as check_end would compare its form. They run on a
// frame of their own, which records no error: a scalar that fails is judged
// again the general way, which reports.
TARNWICK_INLINE bool Evaluator::judged_alone(Evaluation& v, NodeId node, const Event& e) {
  if (!number_holds(node, e)) {
    Frame& quick = *quick_;
    quick.node = node;
    if (!check_scalar(v, quick, e)) return false;
  }
  switch (judged_alone_[node]) {
    case kChecksAndEnum: return in_enum(node, e);
    case kChecksAndConst: return equals_const(node, e);
    default: return true;
  }
}

// Whether number `e` holds under the bounds and "type" of `node` as
// comparisons of doubles settle it (number_bounds.h); false: not settled.
TARNWICK_INLINE bool Evaluator::number_holds(NodeId node, const Event& e) const {
  const NumberBounds& nb = number_bounds_[node];
  if (!nb.usable) return false;
  const int64_t kExact = int64_t(1) << 53;
  if (e.kind == Event::kDouble) return nb.doubles && within(nb, e.d);
  if (e.kind == Event::kInt || e.kind == Event::kInt64)
    return nb.integers && e.i <= kExact && e.i >= -kExact && within(nb, static_cast<double>(e.i));
  if (e.kind == Event::kUint || e.kind == Event::kUint64)
    return nb.integers && e.u <= uint64_t(kExact) && within(nb, static_cast<double>(e.u));
  return false;
}

// A scalar of an evaluation other than the top one, in a container: as
// begin_value, check_value and end_value would judge it, without a frame
// when its node judges it alone and it holds.
bool Evaluator::nested_scalar(Evaluation& v, const Event& e) {
  Frame& parent = v.frames[v.depth - 1];
  count_value(v);
  if (!choose_value(parent)) {
    ++parent.element_index;
    return v.valid = false;
  }
  const NodeId value = parent.value_node;
  const bool uniqueness = parent.value_uniqueness;  // `parent` may move when a frame is pushed
  if (!uniqueness) {
    if (value == kEmptyNode) return forward(v, e);  // passed over
    if (value != kNoNode && judged_alone_[value] != kNeedsFrame && judged_alone(v, value, e)) return forward(v, e);
  }
  if (value != kNoNode) push_frame(v, value);
  v.frames[v.depth - 1].array_uniqueness = uniqueness;
  const bool checked = check_value(v, v.frames[v.depth - 1], e);
  note_listener(v);
  if (!checked) return v.valid = false;
  if (!forward(v, e)) return false;
  return v.valid = end_value(v);
}

// Whether scalar `e` is the "const" of `node`.
bool Evaluator::equals_const(NodeId node, const Event& e) {
  scalar_form_.reset();
  feed_form(scalar_form_, e);
  return scalar_form_.form() == program_.node(node).const_form;
}

// A scalar element of `array`, under "uniqueItems", judged valid by its own
// checks.
bool Evaluator::unique_scalar(Frame& array, const Event& e) {
  bool added;
  if (e.kind == Event::kString) {
    added = array.seen.insert_string(e.s, e.n);
  } else {
    scalar_form_.reset();
    feed_form(scalar_form_, e);
    added = array.seen.insert(scalar_form_.form());
  }
  if (!added && fail(array, "uniqueItems")) return top_->valid = false;
  return true;
}

// The rest of top_scalar, out of line so that the way of most scalars
// saves and restores few registers.
bool Evaluator::top_scalar_on_frame(const Event& e) {
  Evaluation& v = *top_;
  const size_t p = v.depth - 1;
  const NodeId node = v.frames[p].value_node;
  Frame& s = *scratch_;
  reset_frame(s, node);
  s.array_uniqueness = v.frames[p].value_uniqueness;
  const bool checked = check_value(v, s, e);
  if (!checked || !s.evaluations.empty() || !s.pattern_evaluations.empty()) {
    Frame& pushed = push_frame(v, s.node);
    std::swap(pushed, s);
    note_listener(v);
    if (!checked) return v.valid = false;
    if (!forward(v, e)) return false;
    return v.valid = end_value(v);
  }
  if (s.form >= 0) feed(s.form, e);
  if (!forward(v, e)) {
    release(s);
    return false;
  }
  if (s.form >= 0) {
    if (!check_end(s, &v.frames[p])) {
      Frame& pushed = push_frame(v, s.node);
      std::swap(pushed, s);
      note_listener(v);
      return v.valid = false;
    }
    if (s.array_uniqueness && !v.frames[p].seen.insert(forms_[s.form].form()) && fail(v.frames[p], "uniqueItems")) {
      release(s);
      return v.valid = false;
    }
  }
  release(s);
  if (!v.frames[p].in_array) --name_count_;
  return true;
}

bool Evaluator::start_container(Evaluation& v, const Event& e) {
  if (!v.valid) return false;
  const Begun begun = begin_value(v);
  if (begun == kRefused) return v.valid = false;
  if (begun == kPassedOver) {
    v.skipped = 1;
    return forward(v, e);
  }
  const bool checked = check_value(v, v.frames[v.depth - 1], e);
  note_listener(v);
  if (!checked) return v.valid = false;
  return forward(v, e);
}

bool Evaluator::key(Evaluation& v, const Event& e) {
  if (!v.valid) return false;
  const bool top = &v == top_.get();
  if (top) keep_name(e);
  if (!check_key(v, v.frames[v.depth - 1], e.s, e.n)) return v.valid = false;
  if (!forward(v, e)) return false;
  if (top && dependency_stops_ && !max_errors_) {
    if (const char* keyword = decided(v.frames[v.depth - 1])) {
      stop_at(v, v.depth - 1, keyword);
      return false;
    }
  }
  return true;
}

// The name of a member of the top evaluation, kept while its value is read:
// name k is name_bytes_[name_ends_[k], name_ends_[k + 1]).
TARNWICK_INLINE void Evaluator::keep_name(const Event& e) {
  const size_t start = name_ends_[name_count_];
  if (name_count_ + 2 > name_ends_.size() || name_bytes_.size() < start + e.n) make_room_for_name(e.n);
  copy_bytes(name_bytes_.data() + start, e.s, e.n);
  name_ends_[++name_count_] = start + e.n;
}

// check_key for a node with neither "propertyNames" nor "patternProperties"
// nor "unevaluatedProperties" to judge a name by.
TARNWICK_INLINE bool Evaluator::plain_key(Frame& f, const char* s, uint32_t length) {
  const Node& n = program_.node(f.node);
  f.pattern_count = 0;
  f.value_pattern_kind = kPatternsOnly;
  const uint32_t index = n.property_table.find(s, length);
  if (index != program::NameTable::kMissing) {
    if (f.has_present) f.present[index] = 1;
    if (n.properties[index].listed) {
      f.value_node = n.properties[index].schema;
      return true;
    }
  }
  if (n.additional_properties_schema != kNoNode) {
    f.value_node = n.additional_properties_schema;
    return true;
  }
  if (!n.additional_properties && fail(f, "additionalProperties")) return false;
  f.value_node = kEmptyNode;
  return true;
}

// Room for one more name of `length` bytes; names are never shorter than
// 64 bytes of room, so that most documents grow this once.
void Evaluator::make_room_for_name(size_t length) {
  if (name_count_ + 2 > name_ends_.size()) name_ends_.resize(name_count_ + 2);
  const size_t end = name_ends_[name_count_] + length;
  if (name_bytes_.size() < end) name_bytes_.resize(std::max<size_t>(end, 64));
}

bool Evaluator::end_container(Evaluation& v, const Event& e) {
  if (!v.valid) return false;
  if (!forward(v, e)) return false;
  Frame& f = v.frames[v.depth - 1];
  const bool ok = e.kind == Event::kEndObject ? check_end_object(f, e.n) : check_end_array(f, e.n);
  if (!ok) return v.valid = false;
  if (v.asked_by && v.depth == 1) {
    if (e.kind == Event::kEndObject)
      answer_names(v, f);
    else
      answer_indexes(v, f);
  }
  return v.valid = end_value(v);
}

// Hands an event to the form and the evaluations of every frame. The top
// evaluation skips evaluations that have failed (they ignore every event)
// and stops when a failure makes the verdict certain; the innermost such
// frame reports, as its value would end first.
bool Evaluator::forward_to_listeners(Evaluation& v, const Event& e) {
  if (&v != top_.get()) return forward_all(v, e);
  // The all-errors mode reads every value to its end: no early stops. A
  // recording evaluation may meet the limit of errors.
  if (max_errors_) {
    array_end_ = e.kind == Event::kEndArray;
    forward_all(v, e);
    array_end_ = false;
    return !truncated_;
  }
  size_t stop = SIZE_MAX;
  const char* stop_keyword = nullptr;
  for (const uint32_t i : v.listeners) {
    Frame& f = v.frames[i];
    bool failed = false;
    if (f.form >= 0) {
      feed(f.form, e);
      if (const_outgrown(f)) stop = i, stop_keyword = "const";
    }
    if (f.union_state != kUnionSettled) {
      failed = hand_to_union(v, f, e);
    } else {
      for (uint32_t id : f.evaluations) {
        Evaluation& sub = *pool_[id];
        if (sub.valid && !handle(sub, e)) failed = true;
      }
    }
    for (uint32_t id : f.pattern_evaluations) {
      Evaluation& sub = *pool_[id];
      if (sub.valid && !handle(sub, e) && f.object_pattern_kind < kContainsCheck)
        stop = i, stop_keyword = "patternProperties";
    }
    if (failed)
      if (const char* keyword = decided(f)) stop = i, stop_keyword = keyword;
  }
  if (stop == SIZE_MAX) return true;
  stop_at(v, stop, stop_keyword);
  return false;
}

// Hands an event to every frame of `v`, whatever they find.
bool Evaluator::forward_all(Evaluation& v, const Event& e) {
  for (const uint32_t i : v.listeners) {
    Frame& f = v.frames[i];
    if (f.form >= 0) feed(f.form, e);
    if (f.union_state != kUnionSettled)
      hand_to_union(v, f, e);
    else
      for (uint32_t id : f.evaluations) handle(*pool_[id], e);
    for (uint32_t id : f.pattern_evaluations) handle(*pool_[id], e);
  }
  return true;
}

// The evaluations of a frame whose union is not settled get the event once
// settle_union has made what it needs; whether one of them failed on it.
bool Evaluator::hand_to_union(Evaluation& v, Frame& f, const Event& e) {
  bool failed = settle_union(v, f, e);
  for (uint32_t id : f.evaluations) {
    if (id == kBranchNotMade) continue;
    Evaluation& sub = *pool_[id];
    if (sub.valid && !handle(sub, e)) failed = true;
  }
  return failed;
}

// Settles the tagged union of frame `f` as far as event `e` allows. The
// branches wait for the object's first member. When it is the tag with a
// scalar value, only the branch that value picks is made; the others are
// counted failed on this event, where each would fail on the tag's value
// (tagged_unions.cpp says why nothing they judge could fail sooner).
// Anything else makes every branch and hands it the events it missed.
// Whether branches were counted failed.
bool Evaluator::settle_union(Evaluation& v, Frame& f, const Event& e) {
  const program::TaggedUnion& u = program_.node(f.node).tagged_union;
  if (f.union_state == kUnionWaiting) {
    if (e.kind == Event::kStartObject) return false;  // the frame's own
    if (e.kind == Event::kKey && e.n == u.tag.size() && std::memcmp(e.s, u.tag.data(), e.n) == 0) {
      f.union_state = kUnionTagFirst;
      return false;
    }
    f.union_state = kUnionSettled;
    for (uint32_t slot = u.branches.begin; slot < u.branches.begin + u.branches.count; ++slot)
      make_branch(v, f, slot, false);
    return false;
  }
  f.union_state = kUnionSettled;
  const bool scalar_tag = is_scalar(e.kind);
  uint32_t picked = kNoSlot;  // none: every branch fails on the value
  if (scalar_tag) {
    tag_form_.reset();
    feed_form(tag_form_, e);
    std::unordered_map<std::string, uint32_t>::const_iterator found = u.branch_of.find(tag_form_.form());
    if (found != u.branch_of.end()) picked = found->second;
  }
  bool counted_failed = false;
  for (uint32_t slot = u.branches.begin; slot < u.branches.begin + u.branches.count; ++slot) {
    if (!scalar_tag || picked == slot) {
      make_branch(v, f, slot, true);
    } else {
      f.evaluations[slot] = kFailedBranch;
      counted_failed = true;
    }
  }
  return counted_failed;
}

// The evaluation of a branch of `f`'s union, handed the start of the object
// and, when read, the tag's name.
void Evaluator::make_branch(Evaluation& v, Frame& f, uint32_t slot, bool tag_read) {
  const Node& n = program_.node(f.node);
  const uint32_t id = create(n.slots[slot].node, v.level + 1);
  f.evaluations[slot] = id;
  ask_names(v, f, id, true);
  Evaluation& branch = *pool_[id];
  handle(branch, kStartObjectEvent);
  if (tag_read) {
    const std::string& tag = n.tagged_union.tag;
    handle(branch, Event{Event::kKey, false, 0, 0, 0, tag.data(), static_cast<uint32_t>(tag.size())});
  }
}

// Reports `keyword` of frame `at` now, as the end of its value would: the
// frames above it and the names of their members go.
void Evaluator::stop_at(Evaluation& v, size_t at, const char* keyword) {
  while (v.depth - 1 != at) pop_frame(v);
  size_t names = 0;
  for (size_t i = 0; i < at; ++i)
    if (!v.frames[i].in_array) ++names;
  if (name_count_ > names) name_count_ = names;
  v.frames[at].invalid_keyword = keyword;
  v.frames[at].in_array = false;
  v.valid = false;
}

// A value of an evaluation other than the top one, on the empty schema, with
// no pattern schema and no uniqueness of its array to judge it, is passed
// over: nothing in it can fail, and nothing in it makes a form or an
// evaluation (the empty schema's frames would hold none), so it goes on no
// frame; its events still reach the frames below it (forward), and each
// value begun inside it pays the units it would pay on frames (count_value
// counts the containers left open in `skipped`).
Evaluator::Begun Evaluator::begin_value(Evaluation& v) {
  count_value(v);
  const bool top = &v == top_.get();
  if (v.depth == 0) {
    if (!top && v.root == kEmptyNode) return kPassedOver;
    push_frame(v, v.root);
    return kBegun;
  }
  const size_t p = v.depth - 1;
  if (!choose_value(v.frames[p])) {
    ++v.frames[p].element_index;
    return kRefused;
  }
  const uint32_t count = v.frames[p].pattern_count;
  const uint8_t kind = v.frames[p].value_pattern_kind;
  const bool uniqueness = v.frames[p].value_uniqueness;
  const NodeId value = v.frames[p].value_node;
  if (!top && value == kEmptyNode && count == 0 && !uniqueness) return kPassedOver;
  if (value != kNoNode) push_frame(v, value);
  if (count > 0) {
    v.frames[v.depth - 1].object_pattern_kind = kind;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t id = create(v.frames[p].pattern_schemas[i], v.level + 1);
      v.frames[v.depth - 1].pattern_evaluations.push_back(id);
    }
    if (max_errors_ && kind < kContainsCheck && (top || v.records))
      for (uint32_t id : v.frames[v.depth - 1].pattern_evaluations) record_into(v, id);
  }
  v.frames[v.depth - 1].array_uniqueness = uniqueness;
  return kBegun;
}

// An event inside a value passed over: the frames below it are handed it,
// as they would be with the value on frames of its own, and the value ends
// valid.
TARNWICK_INLINE bool Evaluator::skipped_event(Evaluation& v, const Event& e) {
  switch (e.kind) {
    case Event::kStartObject:
    case Event::kStartArray:
      count_value(v);
      ++v.skipped;
      break;
    case Event::kKey: break;
    case Event::kEndObject:
    case Event::kEndArray: --v.skipped; break;
    default: count_value(v); break;
  }
  return forward(v, e);
}

bool Evaluator::end_value(Evaluation& v) {
  Frame& f = v.frames[v.depth - 1];
  if (!check_end(f, v.depth > 1 ? &v.frames[v.depth - 2] : nullptr)) return false;
  // An element of an array under "uniqueItems" (its frame has a parent).
  const bool repeated = f.array_uniqueness && !v.frames[v.depth - 2].seen.insert(forms_[f.form].form());
  pop_frame(v);
  const bool top = &v == top_.get();
  if (v.depth) {
    Frame& parent = v.frames[v.depth - 1];
    if (repeated && fail(parent, "uniqueItems")) return false;
    if (top && !parent.in_array) --name_count_;
  }
  return true;
}

// --- the node's keywords -----------------------------------------------------

// The schema of the next element of an array.
TARNWICK_INLINE bool Evaluator::choose_value(Frame& f) {
  if (!f.in_array) return true;
  const Node& n = program_.node(f.node);
  if (n.unique_items) f.value_uniqueness = true;
  if (n.items != kNoNode) {
    f.value_node = n.items;
  } else if (n.has_item_list) {
    if (f.element_index < n.item_list.size()) {
      f.value_node = n.item_list[f.element_index];
    } else if (n.additional_items_schema != kNoNode) {
      f.value_node = n.additional_items_schema;
    } else if (n.additional_items) {
      f.value_node = kEmptyNode;
    } else if (refuse_item(f)) {
      return false;
    }
  } else {
    f.value_node = kEmptyNode;
  }
  ++f.element_index;
  if (n.contains != kNoNode) {
    if (n.contains == kEmptyNode) count_contained(f);
    f.value_pattern_kind = kContainsCheck;
  }
  if (f.items_unevaluated) choose_unevaluated_item(f);
  return true;
}

// An element that "contains" accepted. The array stops trying it on its
// elements once no count could fail (the count is settled from the
// "minContains" reached when there is no "maxContains").
void Evaluator::count_contained(Frame& array) {
  const Node& n = program_.node(array.node);
  ++array.contains_matched;
  if (array.track_contained) {
    // An lvalue, as at every index kept: push_back(T&&) is then called where
    // it was before these lists, few enough times to be inlined there.
    const uint32_t index = array.element_index - 1;
    array.contained.push_back(index);
  } else if (array.contains_matched >= n.min_contains && n.max_contains == kUnbounded) {
    array.pattern_schemas[0] = kNoNode;
    array.pattern_count = 0;
  }
}

// The counts of "contains", "minContains" and "maxContains" at the end of
// an array.
const char* Evaluator::contains_failure(const Frame& array) const {
  const Node& n = program_.node(array.node);
  if (array.contains_matched < n.min_contains) return n.has_min_contains ? "minContains" : "contains";
  if (array.contains_matched > n.max_contains) return "maxContains";
  return nullptr;
}

// The node's checks of a scalar.
TARNWICK_INLINE bool Evaluator::check_scalar(Evaluation& v, Frame& f, const Event& e) {
  const Node& n = program_.node(f.node);
  switch (e.kind) {
    case Event::kNull:
      if ((!(n.types & program::kNullType)) && fail(f, type_failure(n))) return false;
      return true;
    case Event::kBool:
      if ((!(n.types & program::kBooleanType)) && fail(f, type_failure(n))) return false;
      return true;
    case Event::kInt:
    case Event::kInt64: return check_integer(f, e.i);
    case Event::kUint:
    case Event::kUint64: return check_unsigned(f, e.u);
    case Event::kDouble: return check_double(f, e.d);
    default: return check_string(v, f, e.s, e.n);
  }
}

bool Evaluator::check_value(Evaluation& v, Frame& f, const Event& e) {
  const Node& n = program_.node(f.node);
  bool object = false;
  switch (e.kind) {
    case Event::kNull:
    case Event::kBool:
    case Event::kInt:
    case Event::kInt64:
    case Event::kUint:
    case Event::kUint64:
    case Event::kDouble:
    case Event::kString:
      if (!check_scalar(v, f, e)) return false;
      break;
    case Event::kStartObject:
      if (!(n.types & program::kObjectType) && fail(f, type_failure(n))) return false;
      // The all-errors mode reports "const" once, at the value's end.
      if (n.has_const && n.const_kind != 'o' && !collecting(f)) return f.invalid_keyword = "const", false;
      object = true;
      if (n.has_dependencies || n.has_required) {
        f.present.assign(n.properties.size(), 0);
        f.has_present = true;
      }
      if (!n.pattern_properties.empty() || judges_unevaluated(n)) {
        f.pattern_schemas.assign(n.pattern_properties.size() + 1, kEmptyNode);
        f.pattern_count = 0;
      }
      break;
    case Event::kStartArray:
      if (!(n.types & program::kArrayType) && fail(f, type_failure(n))) return false;
      if (n.has_const && n.const_kind != 'a' && !collecting(f)) return f.invalid_keyword = "const", false;
      f.element_index = 0;
      f.in_array = true;
      if (n.contains != kNoNode) {
        f.pattern_schemas.assign(1, n.contains);
        f.pattern_count = n.contains == kEmptyNode ? 0 : 1;
        f.contains_matched = 0;
        if (n.min_contains == 0 && n.max_contains == kUnbounded) f.pattern_schemas[0] = kNoNode, f.pattern_count = 0;
      }
      if (n.unevaluated_items != kNoNode || v.asked_by) start_unevaluated_items(v, f);
      break;
    default:
      return true;
  }
  return start_parallel(v, f, object);
}

bool Evaluator::check_integer(Frame& f, int64_t i) {
  const Node& n = program_.node(f.node);
  if ((!(n.types & (program::kIntegerType | program::kNumberType))) && fail(f, type_failure(n))) return false;
  if (n.minimum.present) {
    bool fails;
    if (n.minimum.is_int64) {
      fails = n.exclusive_minimum ? i <= n.minimum.i : i < n.minimum.i;
    } else if (n.minimum.is_uint64) {
      fails = true;  // i <= max(int64_t) < minimum
    } else {
      const int c = compare_integer(i, n.minimum.d);
      fails = n.exclusive_minimum ? c <= 0 : c < 0;
    }
    if ((fails) && fail(f, "minimum")) return false;
  }
  if (n.maximum.present) {
    bool fails = false;
    if (n.maximum.is_int64) {
      fails = n.exclusive_maximum ? i >= n.maximum.i : i > n.maximum.i;
    } else if (!n.maximum.is_uint64) {
      const int c = compare_integer(i, n.maximum.d);
      fails = n.exclusive_maximum ? c >= 0 : c > 0;
    }
    if ((fails) && fail(f, "maximum")) return false;
  }
  if (n.multiple_of.present) {
    const uint64_t magnitude = i >= 0 ? static_cast<uint64_t>(i) : 0 - static_cast<uint64_t>(i);
    if ((!is_multiple(magnitude, n.multiple_of)) && fail(f, "multipleOf")) return false;
  }
  if (n.exclusive_minimum_bound.present && compare_to_bound(i, n.exclusive_minimum_bound) <= 0)
    if (fail(f, "exclusiveMinimum")) return false;
  if (n.exclusive_maximum_bound.present && compare_to_bound(i, n.exclusive_maximum_bound) >= 0)
    if (fail(f, "exclusiveMaximum")) return false;
  return true;
}

bool Evaluator::check_unsigned(Frame& f, uint64_t u) {
  const Node& n = program_.node(f.node);
  if ((!(n.types & (program::kIntegerType | program::kNumberType))) && fail(f, type_failure(n))) return false;
  if (n.minimum.present) {
    bool fails = false;
    if (n.minimum.is_uint64) {
      fails = n.exclusive_minimum ? u <= n.minimum.u : u < n.minimum.u;
    } else if (!n.minimum.is_int64) {
      const int c = compare_integer(u, n.minimum.d);
      fails = n.exclusive_minimum ? c <= 0 : c < 0;
    }
    if ((fails) && fail(f, "minimum")) return false;
  }
  if (n.maximum.present) {
    bool fails;
    if (n.maximum.is_uint64) {
      fails = n.exclusive_maximum ? u >= n.maximum.u : u > n.maximum.u;
    } else if (n.maximum.is_int64) {
      fails = true;  // u >= 0 > maximum
    } else {
      const int c = compare_integer(u, n.maximum.d);
      fails = n.exclusive_maximum ? c >= 0 : c > 0;
    }
    if ((fails) && fail(f, "maximum")) return false;
  }
  if ((n.multiple_of.present && !is_multiple(u, n.multiple_of)) && fail(f, "multipleOf")) return false;
  if (n.exclusive_minimum_bound.present && compare_to_bound(u, n.exclusive_minimum_bound) <= 0)
    if (fail(f, "exclusiveMinimum")) return false;
  if (n.exclusive_maximum_bound.present && compare_to_bound(u, n.exclusive_maximum_bound) >= 0)
    if (fail(f, "exclusiveMaximum")) return false;
  return true;
}

bool Evaluator::check_double(Frame& f, double d) {
  const Node& n = program_.node(f.node);
  if (!(n.types & program::kNumberType)) {
    // Under drafts 06 and 07 "integer" takes a number with a zero fraction.
    const bool whole = n.draft_rules && (n.types & program::kIntegerType) && std::isfinite(d) && d == std::floor(d);
    if ((!whole) && fail(f, type_failure(n))) return false;
  }
  if (n.minimum.present) {
    const int c = compare_to_bound(d, n.minimum);
    if ((n.exclusive_minimum ? c <= 0 : c < 0) && fail(f, "minimum")) return false;
  }
  if (n.maximum.present) {
    const int c = compare_to_bound(d, n.maximum);
    if ((n.exclusive_maximum ? c >= 0 : c > 0) && fail(f, "maximum")) return false;
  }
  if ((n.multiple_of.present && !is_multiple(d, n.multiple_of)) && fail(f, "multipleOf")) return false;
  if (n.exclusive_minimum_bound.present && compare_to_bound(d, n.exclusive_minimum_bound) <= 0)
    if (fail(f, "exclusiveMinimum")) return false;
  if (n.exclusive_maximum_bound.present && compare_to_bound(d, n.exclusive_maximum_bound) >= 0)
    if (fail(f, "exclusiveMaximum")) return false;
  return true;
}

bool Evaluator::check_string(Evaluation&, Frame& f, const char* s, uint32_t length) {
  const Node& n = program_.node(f.node);
  if ((!(n.types & program::kStringType)) && fail(f, type_failure(n))) return false;
  // A string of `length` bytes has from length / 4 (rounded up) to `length`
  // code points: its bytes alone often settle both bounds.
  const bool bounds_settled = length <= n.max_length && (uint64_t(length) + 3) / 4 >= n.min_length;
  if (!bounds_settled) {
    const uint32_t count = count_code_points(s, length);
    if ((count < n.min_length) && fail(f, "minLength")) return false;
    if ((count > n.max_length) && fail(f, "maxLength")) return false;
  }
  if ((n.pattern && !n.pattern->search(s, length)) && fail(f, "pattern")) return false;
  if ((n.format_check && !n.format_check(s, length)) && fail(f, "format")) return false;
  return true;
}

// A member matched by "properties" or "patternProperties" is judged by those
// schemas alone; "additionalProperties" judges the others.
TARNWICK_INLINE bool Evaluator::check_key(Evaluation& v, Frame& f, const char* s, uint32_t length) {
  const Node& n = program_.node(f.node);
  if (n.property_names != kNoNode && n.property_names != kEmptyNode && !name_accepted(v, n.property_names, s, length))
    if (fail(f, "propertyNames")) return false;
  f.pattern_count = 0;
  f.value_pattern_kind = kPatternsOnly;
  for (const program::PatternProperty& p : n.pattern_properties)
    if (p.pattern && p.pattern->search(s, length)) f.pattern_schemas[f.pattern_count++] = p.schema;
  bool listed = false;
  uint32_t index = 0;
  if (!n.properties.empty()) {
    const uint32_t found = n.property_table.find(s, length);
    if (found != program::NameTable::kMissing) {
      index = found;
      if (f.has_present) f.present[index] = 1;
      listed = n.properties[index].listed;
    }
  }
  if (listed) {
    if (f.pattern_count > 0) {
      f.pattern_schemas[f.pattern_count++] = n.properties[index].schema;
      f.value_node = kEmptyNode;
      f.value_pattern_kind = kPatternsAndProperty;
    } else {
      f.value_node = n.properties[index].schema;
    }
    return true;
  }
  if (f.pattern_count > 0) {
    f.value_node = kEmptyNode;
    return true;
  }
  if (n.additional_properties_schema != kNoNode) {
    f.value_node = n.additional_properties_schema;
    return true;
  }
  if (n.additional_properties) {
    f.value_node = kEmptyNode;
    if (judges_unevaluated(n) && !n.evaluates_all_members) judge_unevaluated(f, s, length);
    return true;
  }
  if (fail(f, "additionalProperties")) return false;
  f.value_node = kEmptyNode;
  return true;
}

// A member name under "propertyNames": judged as a string on a frame of its
// own, as an evaluation judges a string at its root.
// No name is judged while another is (the names schema sees only a string),
// so one frame serves them all.
bool Evaluator::name_accepted(Evaluation& v, NodeId names, const char* s, uint32_t length) {
  Frame& check = *name_check_;
  reset_frame(check, names);
  const Event e = {Event::kString, false, 0, 0, 0, s, length};
  bool ok = check_value(v, check, e);
  if (ok) {
    if (check.form >= 0) feed(check.form, e);
    for (uint32_t id : check.evaluations) handle(*pool_[id], e);
    ok = check_end(check, nullptr);
  }
  release(check);
  return ok;
}

bool Evaluator::check_end_object(Frame& f, uint32_t members) {
  const Node& n = program_.node(f.node);
  if (n.has_required)
    for (const uint32_t i : n.required_indexes)
      if (!f.present[i] && fail(f, "required", program::kNoNode, &n.properties[i].name)) return false;
  if ((members < n.min_properties) && fail(f, "minProperties")) return false;
  if ((members > n.max_properties) && fail(f, "maxProperties")) return false;
  if (n.has_dependencies) {
    if (n.dependent_keywords) return check_dependent(f);
    for (size_t i = 0; i < n.properties.size(); ++i) {
      if (!f.present[i]) continue;
      const program::Property& p = n.properties[i];
      if (p.has_list) {
        for (uint32_t k : p.needs)
          if (!f.present[k] && fail(f, "dependencies", program::kNoNode, &n.properties[k].name)) return false;
      } else if (p.dependency_slot != kNoSlot && !passed(f.evaluations[p.dependency_slot])) {
        if (rows_given(f.evaluations[p.dependency_slot])) {
          if (release_held(f, f.evaluations[p.dependency_slot])) return false;
        } else if (fail(f, "dependencies", program::kNoNode, &p.name)) {
          return false;
        }
      }
    }
  }
  return true;
}

// "dependentRequired", then "dependentSchemas" (draft 2019-09 and later),
// each name by name; a name may have both.
bool Evaluator::check_dependent(Frame& f) {
  const Node& n = program_.node(f.node);
  for (size_t i = 0; i < n.properties.size(); ++i)
    if (f.present[i] && n.properties[i].has_list)
      for (uint32_t k : n.properties[i].needs)
        if (!f.present[k] && fail(f, "dependentRequired", program::kNoNode, &n.properties[k].name)) return false;
  for (size_t i = 0; i < n.properties.size(); ++i) {
    const uint32_t slot = n.properties[i].dependency_slot;
    if (!f.present[i] || slot == kNoSlot || passed(f.evaluations[slot])) continue;
    if (rows_given(f.evaluations[slot])) {
      if (release_held(f, f.evaluations[slot])) return false;
    } else if (fail(f, "dependentSchemas", program::kNoNode, &n.properties[i].name)) {
      return false;
    }
  }
  return true;
}

bool Evaluator::check_end_array(Frame& f, uint32_t elements) {
  const Node& n = program_.node(f.node);
  f.in_array = false;
  if ((elements < n.min_items) && fail(f, "minItems")) return false;
  if ((elements > n.max_items) && fail(f, "maxItems")) return false;
  if (n.contains != kNoNode)
    if (const char* keyword = contains_failure(f))
      if (fail(f, keyword)) return false;
  return true;
}

// The keywords judged when a value ends, in the table's order.
bool Evaluator::check_end(Frame& f, Frame* below) {
  if (!checks_end_[f.node] && f.pattern_evaluations.empty() && f.undecided.empty() && f.undecided_items.empty())
    return true;
  const Node& n = program_.node(f.node);
  if (!f.pattern_evaluations.empty()) {
    if (f.object_pattern_kind == kContainsCheck) {
      if (is_valid(f.pattern_evaluations[0]) && below) count_contained(*below);
    } else if (f.object_pattern_kind == kUnevaluatedCheck) {
      if (!is_valid(f.pattern_evaluations[0]) && below) refused_unevaluated(*below);
    } else if (f.object_pattern_kind == kItemsCheck) {
      if (is_valid(f.pattern_evaluations[0]) && below) count_contained(*below);
      if (!is_valid(f.pattern_evaluations[1]) && below) refused_unevaluated(*below);
    } else {
      size_t count = f.pattern_evaluations.size();
      bool other_valid = false;
      if (f.object_pattern_kind != kPatternsOnly) other_valid = told_valid(f.pattern_evaluations[--count]);
      bool pattern_valid = true;
      for (size_t i = 0; i < count; ++i)
        if (!told_valid(f.pattern_evaluations[i])) {
          pattern_valid = false;
          break;
        }
      if (!pattern_valid || (f.object_pattern_kind == kPatternsAndProperty && !other_valid))
        if (fail(f, "patternProperties", below ? below->node : f.node)) return false;
    }
  }
  if (n.has_enum) {
    const std::string& form = forms_[f.form].form();
    bool found = false;
    for (const std::string& e : n.enum_forms)
      if (e == form) {
        found = true;
        break;
      }
    if ((!found) && fail(f, "enum")) return false;
  }
  // Every keyword below up to "not" judges a slot: a node without slots
  // passes them all with one test.
  if (n.has_slots()) {
    if ((n.ref_slot != kNoSlot && !told_valid(f.evaluations[n.ref_slot])) && fail(f, "$ref")) return false;
    if (n.dynamic_slot != kNoSlot && !told_valid(f.evaluations[n.dynamic_slot]) &&
        fail(f, program_.draft == program::kDraft2019 ? "$recursiveRef" : "$dynamicRef"))
      return false;
    for (uint32_t i = n.all_of.begin; i < n.all_of.begin + n.all_of.count; ++i)
      if (!told_valid(f.evaluations[i])) {
        if (fail(f, "allOf")) return false;
        break;  // one error for the keyword
      }
    if (n.any_of.count) {
      bool any = false;
      for (uint32_t i = n.any_of.begin; i < n.any_of.begin + n.any_of.count && !any; ++i) any = is_valid(f.evaluations[i]);
      if ((!any) && fail(f, "anyOf")) return false;
    }
    if (n.one_of.count) {
      uint32_t held = 0;
      for (uint32_t i = n.one_of.begin; i < n.one_of.begin + n.one_of.count && held < 2; ++i)
        if (is_valid(f.evaluations[i])) ++held;
      if (held != 1 && fail(f, "oneOf")) return false;
    }
    if ((n.not_slot != kNoSlot && is_valid(f.evaluations[n.not_slot])) && fail(f, "not")) return false;
  }
  if (n.has_const) {
    const CanonicalForm& form = forms_[f.form];
    if ((form.over() || form.form() != n.const_form) && fail(f, "const")) return false;
  }
  if (n.if_slot != kNoSlot) {
    if (is_valid(f.evaluations[n.if_slot])) {
      if (n.then_slot != kNoSlot && !is_valid(f.evaluations[n.then_slot]) && fail(f, "then")) return false;
    } else if (n.else_slot != kNoSlot && !is_valid(f.evaluations[n.else_slot]) && fail(f, "else")) {
      return false;
    }
  }
  if ((!f.undecided.empty() && !undecided_evaluated(f)) && fail(f, "unevaluatedProperties")) return false;
  if ((!f.undecided_items.empty() && !undecided_items_evaluated(f)) && fail(f, "unevaluatedItems")) return false;
  return true;
}

// At the start of a value: its canonical form when "enum", "uniqueItems" or
// "const" compares it, and an evaluation for every slot; the branches of a
// tagged union wait for an object's first member (settle_union).
bool Evaluator::start_parallel(Evaluation& v, Frame& f, bool object) {
  if (!starts_parallel_[f.node] && !f.array_uniqueness && !v.asked_by) return true;
  const Node& n = program_.node(f.node);
  if (n.has_enum || f.array_uniqueness) f.form = acquire_form(static_cast<size_t>(-1));
  const program::Range& branches = n.tagged_union.branches;
  if (object && branches.count) {
    f.union_state = kUnionWaiting;
    f.evaluations.assign(n.slots.size(), kBranchNotMade);
    for (uint32_t i = 0; i < n.slots.size(); ++i)
      if (i < branches.begin || i >= branches.begin + branches.count)
        f.evaluations[i] = create(n.slots[i].node, v.level + 1);
    if (max_errors_ && (&v == top_.get() || v.records) && &f != name_check_.get()) record_slots(v, f);
  } else if (!n.slots.empty()) {
    for (const program::Slot& slot : n.slots) f.evaluations.push_back(create(slot.node, v.level + 1));
    if (max_errors_ && (&v == top_.get() || v.records) && &f != name_check_.get()) record_slots(v, f);
  }
  if ((object || f.in_array) &&
      (v.asked_by || (object ? n.unevaluated_properties : n.unevaluated_items) != kNoNode))
    for (uint32_t id : f.evaluations)
      if (!is_placeholder(id)) ask_names(v, f, id, object);
  if (n.has_const && f.form < 0) f.form = acquire_form(n.const_form.size());
  return true;
}

// Whether scalar `e` is one of the values of the "enum" of `node`.
bool Evaluator::in_enum(NodeId node, const Event& e) {
  if (e.kind == Event::kString) return program_.node(node).enum_strings.find(e.s, e.n) != program::NameTable::kMissing;
  scalar_form_.reset();
  feed_form(scalar_form_, e);
  const std::string& form = scalar_form_.form();
  for (const std::string& member : program_.node(node).enum_forms)
    if (member == form) return true;
  return false;
}

bool Evaluator::const_outgrown(const Frame& f) const {
  const Node& n = program_.node(f.node);
  return n.stop.const_outgrown && forms_[f.form].over();
}

// The keyword whose failure is certain for frame `f`, or null.
const char* Evaluator::decided(const Frame& f) const {
  const Node& n = program_.node(f.node);
  if (!n.stop.any || f.evaluations.empty()) return nullptr;
  const program::EarlyStop& s = n.stop;
  for (const std::pair<uint32_t, uint32_t>& d : s.dependencies)
    if (f.has_present && f.present[d.second] && !is_valid(f.evaluations[d.first])) return "dependencies";
  for (uint32_t i = s.all_of.begin; i < s.all_of.begin + s.all_of.count; ++i)
    if (!is_valid(f.evaluations[i])) return "allOf";
  auto all_failed = [&](const program::Range& r) {
    for (uint32_t i = r.begin; i < r.begin + r.count; ++i)
      if (is_valid(f.evaluations[i])) return false;
    return true;
  };
  if (s.any_of.count && all_failed(s.any_of)) return "anyOf";
  if (s.one_of.count && all_failed(s.one_of)) return "oneOf";
  if (s.else_slot != kNoSlot && !is_valid(f.evaluations[s.if_slot]) && !is_valid(f.evaluations[s.else_slot]))
    return "else";
  return nullptr;
}

// --- unevaluatedProperties -------------------------------------------------
//
// A member that neither "properties", "patternProperties" nor
// "additionalProperties" of its object's schema judges is judged by
// "unevaluatedProperties" as it is read (`false` refuses it at once); a
// member it refuses is kept by name, undecided, until the object ends. By
// then every in-place evaluation of the object (allOf, anyOf, oneOf, if,
// then, else, dependentSchemas, a "$ref" beside other keywords) has ended
// and said which of those names it evaluated (answer_names): its own
// keywords that judge members, or one of its in-place evaluations, which
// were asked the same names. A name no evaluation that held and applied
// evaluated fails the object. Nothing but those names is kept.

bool Evaluator::judges_unevaluated(const Node& n) {
  return n.unevaluated_properties != kNoNode && n.unevaluated_properties != kEmptyNode;
}

void Evaluator::judge_unevaluated(Frame& f, const char* s, uint32_t length) {
  const Node& n = program_.node(f.node);
  // Without in-place sub-schemas nothing can evaluate the name later: one
  // refused name decides the object.
  if (n.slots.empty() && !f.undecided.empty()) return;
  if (program_.node(n.unevaluated_properties).rejects_all) {
    f.undecided.emplace_back(s, length);
    return;
  }
  f.pending_name.assign(s, length);
  f.pattern_schemas[0] = n.unevaluated_properties;
  f.pattern_count = 1;
  f.value_pattern_kind = kUnevaluatedCheck;
}

// In-place evaluation `id` of object (or array) frame `f` of `v` answers for
// the undecided names (indexes) of `f` when its schema has
// "unevaluatedProperties" ("unevaluatedItems"), else, at the root of `v`,
// for those `v` answers for.
void Evaluator::ask_names(Evaluation& v, const Frame& f, uint32_t id, bool object) {
  Evaluation& sub = *pool_[id];
  const size_t at = static_cast<size_t>(&f - v.frames.data());
  const Node& n = program_.node(f.node);
  if ((object ? n.unevaluated_properties : n.unevaluated_items) != kNoNode) {
    sub.asked_by = &v;
    sub.asked_frame = static_cast<uint32_t>(at);
  } else if (at == 0) {
    sub.asked_by = v.asked_by;
    sub.asked_frame = v.asked_frame;
  }
}

// Whether slot `slot` of `f`'s node applied to the value and held, so that
// what it evaluated counts: "not" never does, "then" and "else" as "if"
// chose, a dependent schema when its property is there.
bool Evaluator::slot_applied(const Frame& f, uint32_t slot) const {
  const Node& n = program_.node(f.node);
  if (slot == n.not_slot) return false;
  if (slot == n.then_slot && !is_valid(f.evaluations[n.if_slot])) return false;
  if (slot == n.else_slot && is_valid(f.evaluations[n.if_slot])) return false;
  if (n.has_schema_dependencies)
    for (size_t i = 0; i < n.properties.size(); ++i)
      if (n.properties[i].dependency_slot == slot) return f.has_present && f.present[i];
  const uint32_t id = f.evaluations[slot];
  return !is_placeholder(id) && passed(id);
}

// Whether name `j` of the names asked is evaluated by an in-place
// evaluation of `f`.
bool Evaluator::evaluated_in_place(const Frame& f, size_t j) const {
  for (uint32_t slot = 0; slot < f.evaluations.size(); ++slot) {
    if (!slot_applied(f, slot)) continue;
    const std::vector<char>& covered = pool_[f.evaluations[slot]]->covered;
    if (j < covered.size() && covered[j]) return true;
  }
  return false;
}

bool Evaluator::undecided_evaluated(const Frame& f) const {
  for (size_t j = 0; j < f.undecided.size(); ++j)
    if (!evaluated_in_place(f, j)) return false;
  return true;
}

// Whether "properties" of `n` names `name`. Looked up through its bucket, not
// with find(): check_key's find() is then the only one in this file, which
// the compiler inlines there, on the path of every member of every draft.
static bool listed_in_bucket(const Node& n, std::string_view name) {
  if (n.property_index.empty()) return false;
  const size_t b = n.property_index.bucket(name);
  for (auto it = n.property_index.begin(b); it != n.property_index.end(b); ++it)
    if (it->first == name) return n.properties[it->second].listed;
  return false;
}

// At the end of the object at the root of in-place evaluation `v`, frame
// `f`: which of the names asked its schema evaluated.
void Evaluator::answer_names(Evaluation& v, const Frame& f) {
  const std::vector<std::string>& names = v.asked_by->frames[v.asked_frame].undecided;
  const Node& n = program_.node(f.node);
  v.covered.assign(names.size(), 0);
  const bool all = n.unevaluated_properties != kNoNode || n.evaluates_all_members;
  for (size_t j = 0; j < names.size(); ++j) {
    bool evaluated = all;
    if (!evaluated) evaluated = listed_in_bucket(n, names[j]);
    for (size_t p = 0; p < n.pattern_properties.size() && !evaluated; ++p)
      evaluated = n.pattern_properties[p].pattern &&
                  n.pattern_properties[p].pattern->search(names[j].data(), names[j].size());
    v.covered[j] = evaluated || evaluated_in_place(f, j);
  }
}

// --- unevaluatedItems ------------------------------------------------------
//
// As for members, by index: an element that neither "items", "prefixItems"
// (or an "items" list), "additionalItems" nor, in 2020-12, "contains"
// evaluated and that "unevaluatedItems" refuses stays undecided until the
// array ends. "contains" keeps [0] of the array's pattern schemas and
// "unevaluatedItems" takes [1], or [0] where there is no "contains" to try.

bool Evaluator::judges_unevaluated_items(const Node& n) {
  return n.unevaluated_items != kNoNode && n.unevaluated_items != kEmptyNode;
}

// At the start of an array: what its elements' checks need.
void Evaluator::start_unevaluated_items(Evaluation& v, Frame& f) {
  const Node& n = program_.node(f.node);
  f.track_contained = n.contains_evaluates && n.contains != kNoNode && n.contains != kEmptyNode &&
                      (judges_unevaluated_items(n) || (v.asked_by && v.depth == 1));
  if (!judges_unevaluated_items(n)) return;
  f.items_unevaluated = true;
  f.pattern_schemas.resize(2, kNoNode);
  f.pattern_schemas[0] = n.contains == kEmptyNode ? kNoNode : n.contains;
  f.pattern_schemas[1] = n.unevaluated_items;
  f.pattern_count = f.pattern_schemas[0] == kNoNode ? 0 : 1;
}

// The checks of the element just chosen (choose_value).
void Evaluator::choose_unevaluated_item(Frame& f) {
  const Node& n = program_.node(f.node);
  const uint32_t index = f.element_index - 1;
  const bool contains = n.contains != kNoNode && n.contains != kEmptyNode;
  f.pattern_schemas[0] = contains ? n.contains : kNoNode;
  f.pattern_count = contains ? 1 : 0;
  f.value_pattern_kind = contains ? kContainsCheck : kPatternsOnly;
  if (n.evaluates_all_items || (n.has_item_list && index < n.item_list.size())) return;
  if (n.contains_evaluates && n.contains == kEmptyNode) return;
  if (program_.node(n.unevaluated_items).rejects_all) {
    // Without in-place sub-schemas or "contains" that evaluates, one refused
    // element decides the array.
    if (!(n.slots.empty() && !f.track_contained && !f.undecided_items.empty())) f.undecided_items.push_back(index);
    return;
  }
  if (contains) {
    f.pattern_schemas[1] = n.unevaluated_items;
    f.pattern_count = 2;
    f.value_pattern_kind = kItemsCheck;
  } else {
    f.pattern_schemas[0] = n.unevaluated_items;
    f.pattern_count = 1;
    f.value_pattern_kind = kUnevaluatedCheck;
  }
}

// The member or element of `parent` being read was refused by
// "unevaluatedProperties" or "unevaluatedItems".
void Evaluator::refused_unevaluated(Frame& parent) {
  if (parent.in_array) {
    const uint32_t index = parent.element_index - 1;  // an lvalue (see count_contained)
    parent.undecided_items.push_back(index);
  } else {
    parent.undecided.push_back(parent.pending_name);
  }
}

bool Evaluator::undecided_items_evaluated(const Frame& f) const {
  for (size_t j = 0; j < f.undecided_items.size(); ++j) {
    const uint32_t index = f.undecided_items[j];
    if (f.track_contained && std::binary_search(f.contained.begin(), f.contained.end(), index)) continue;
    if (!evaluated_in_place(f, j)) return false;
  }
  return true;
}

void Evaluator::answer_indexes(Evaluation& v, const Frame& f) {
  const std::vector<uint32_t>& indexes = v.asked_by->frames[v.asked_frame].undecided_items;
  const Node& n = program_.node(f.node);
  v.covered.assign(indexes.size(), 0);
  const bool all = n.unevaluated_items != kNoNode || n.evaluates_all_items ||
                   (n.contains_evaluates && n.contains == kEmptyNode);
  for (size_t j = 0; j < indexes.size(); ++j) {
    const uint32_t index = indexes[j];
    v.covered[j] = all || (n.has_item_list && index < n.item_list.size()) ||
                   (f.track_contained && std::binary_search(f.contained.begin(), f.contained.end(), index)) ||
                   evaluated_in_place(f, j);
  }
}


// --- errors and their details ----------------------------------------------
//
// The first-violation mode stops at the first failure: fail() only names the
// keyword, and violation() reads the stack as it was left. In the all-errors
// mode a frame of the top evaluation records each failure where it is found
// (pointers and detail) and the evaluation reads on as if the keyword had
// held; a member that "additionalProperties" refuses, or an element past the
// items allowed, is then read on the empty schema. The in-place evaluations
// whose errors are errors of the value (record_slots, and a member's pattern
// schemas) record theirs the same way and read on; the top evaluation's
// events have put its stack at the value they read, so current_pointer()
// is their pointer too. A frame of no evaluation of the top's costs the
// first-violation mode one test of max_errors_.

// A failure of the top evaluation (fail()): whether to stop. `node`: where
// it is reported (`f`'s own by default); `member`: the member name the
// error is about. The first-violation mode keeps what the event showed,
// for the detail violation() writes.
bool Evaluator::report_failure(Frame& f, const char* keyword, NodeId node, const std::string* member) {
  if (!max_errors_) {
    if (current_ && !failed_.known) failed_ = facts_of_event(*current_);
    return true;
  }
  if (errors_.size() >= max_errors_) {
    if (!truncated_) truncated_at_ = current_pointer();
    truncated_ = true;
    return true;
  }
  errors_.push_back(error_of(f, keyword, node, member));
  f.invalid_keyword = nullptr;
  return false;
}

// The row of a failure of `keyword` on `f` at the event being read.
Violation Evaluator::error_of(const Frame& f, const char* keyword, NodeId node, const std::string* member) const {
  const NodeId at = node == kNoNode ? f.node : node;
  ValueFacts facts;
  if (current_) facts = facts_of_event(*current_);
  Violation error;
  error.schema_pointer = program_.node(at).pointer;
  error.keyword = keyword;
  error.document_pointer = current_pointer();
  error.detail = detail_of(f, keyword, at, current_ ? &facts : nullptr, member);
  return error;
}

// A failure on a frame of no evaluation of the top's: one of a recording
// evaluation is recorded (whether to stop, as report_failure), any other
// stops its evaluation.
bool Evaluator::report_nested(Frame& f, const char* keyword, NodeId node, const std::string* member) {
  Evaluation* r = recorder_of(f);
  if (!r || deliver(r, error_of(f, keyword, node, member))) return true;
  f.invalid_keyword = nullptr;
  return false;
}

// An error of recording evaluation `from` (null: the top one): kept by the
// dependency evaluation holding it, if any, else recorded. Whether the
// limit of errors stops the reading.
bool Evaluator::deliver(Evaluation* from, Violation&& error) {
  for (Evaluation* e = from; e; e = e->outer) {
    e->erred = true;
    if (e->holds) {
      // More than the limit could never be listed; one more says so.
      if (e->held.size() <= max_errors_) e->held.push_back(std::move(error));
      return false;
    }
  }
  if (errors_.size() >= max_errors_) {
    if (!truncated_) truncated_at_ = current_pointer();
    truncated_ = true;
    return true;
  }
  errors_.push_back(std::move(error));
  return false;
}

// The errors held by the evaluation of a dependency of frame `f` whose
// member is there: errors of `f`'s evaluation now. Whether to stop.
bool Evaluator::release_held(Frame& f, uint32_t id) {
  Evaluation* from = top_frame(f) ? nullptr : recorder_of(f);
  std::vector<Violation> held;
  held.swap(pool_[id]->held);
  for (Violation& error : held)
    if (deliver(from, std::move(error))) return true;
  return false;
}

// The recording evaluation whose stack holds `f`, or null.
Evaluator::Evaluation* Evaluator::recorder_of(const Frame& f) const {
  for (uint32_t id : recorders_) {
    Evaluation& r = *pool_[id];
    if (r.depth && &f >= r.frames.data() && &f < r.frames.data() + r.depth) return &r;
  }
  return nullptr;
}

// The all-errors mode: the evaluations of frame `f` of `v` (the top
// evaluation or a recording one) whose errors are the value's own record
// them; a schema dependency's are held until its object ends. "anyOf",
// "oneOf", "not", "if", "then" and "else" keep one error for their keyword.
void Evaluator::record_slots(Evaluation& v, const Frame& f) {
  const Node& n = program_.node(f.node);
  for (uint32_t i = n.all_of.begin; i < n.all_of.begin + n.all_of.count; ++i) record_into(v, f.evaluations[i]);
  if (n.ref_slot != kNoSlot) record_into(v, f.evaluations[n.ref_slot]);
  if (n.dynamic_slot != kNoSlot) record_into(v, f.evaluations[n.dynamic_slot]);
  if (!n.has_schema_dependencies) return;
  for (const program::Property& p : n.properties)
    if (p.dependency_slot != kNoSlot && !is_placeholder(f.evaluations[p.dependency_slot])) {
      record_into(v, f.evaluations[p.dependency_slot]);
      pool_[f.evaluations[p.dependency_slot]]->holds = true;
    }
}

void Evaluator::record_into(Evaluation& v, uint32_t id) {
  if (is_placeholder(id)) return;
  Evaluation& sub = *pool_[id];
  sub.records = true;
  sub.outer = &v == top_.get() ? nullptr : &v;
  sub.recorder_place = static_cast<uint32_t>(recorders_.size());
  recorders_.push_back(id);
}

// A recording evaluation destroyed: ready to be given out again as any
// other.
void Evaluator::forget_recorder(Evaluation& v, uint32_t id) {
  v.records = false;
  v.erred = false;
  v.holds = false;
  v.outer = nullptr;
  v.held.clear();
  // Thousands may record at once: the list is left in constant time, the
  // last one taking the place (reset() may have emptied it already).
  const uint32_t place = v.recorder_place;
  if (place >= recorders_.size() || recorders_[place] != id) return;
  const uint32_t last = recorders_.back();
  recorders_[place] = last;
  pool_[last]->recorder_place = place;
  recorders_.pop_back();
}

bool Evaluator::collecting(const Frame& f) const { return max_errors_ && (top_frame(f) || recorder_of(f)); }

// An element past an "items" list that refuses more: whether to stop; in
// the all-errors mode it is reported, at its own index, and read on the
// empty schema.
bool Evaluator::refuse_item(Frame& f) {
  if (!collecting(f)) {
    f.invalid_keyword = "items";
    return true;
  }
  ++f.element_index;
  const bool stop = fail(f, "items");
  --f.element_index;
  if (!stop) f.value_node = kEmptyNode;
  return stop;
}

ValueFacts Evaluator::facts_of_event(const Event& e) {
  ValueFacts out;
  out.kind = e.kind;
  out.known = true;
  switch (e.kind) {
    case Event::kNull: out.value = "null"; break;
    case Event::kBool: out.value = e.b ? "true" : "false"; break;
    case Event::kInt:
    case Event::kInt64: out.value = std::to_string(e.i); break;
    case Event::kUint:
    case Event::kUint64: out.value = std::to_string(e.u); break;
    case Event::kDouble: out.value = number_text(e.d); break;
    case Event::kString:
      out.value = quoted_cut(e.s, e.n);
      out.count = count_code_points(e.s, e.n);
      break;
    case Event::kKey: out.member.assign(e.s, e.n); break;
    case Event::kEndObject:
    case Event::kEndArray: out.count = e.n; break;
    default: break;
  }
  return out;
}

namespace {

const char* type_name(Event::Kind k) {
  switch (k) {
    case Event::kNull: return "null";
    case Event::kBool: return "boolean";
    case Event::kDouble: return "number";
    case Event::kString: return "string";
    case Event::kStartObject: return "object";
    case Event::kStartArray: return "array";
    default: return k <= Event::kUint64 ? "integer" : nullptr;
  }
}

bool one_of_these(const char* keyword, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (std::strcmp(keyword, name) == 0) return true;
  return false;
}

}  // namespace

std::string Evaluator::detail_of(const Frame& f, const char* keyword, NodeId node, const ValueFacts* value,
                                 const std::string* member) const {
  if (!keyword) return std::string();
  ErrorFacts facts;
  facts.node = &program_.node(node);
  facts.keyword = keyword;
  // A keyword that fails at a scalar event is the scalar's own, or one
  // whose detail names no value (uniqueItems, items, patternProperties).
  if (value && value->known) {
    if (is_scalar(value->kind)) {
      facts.value = value->value;
      facts.got = type_name(value->kind);
      facts.count = value->count;
    } else if (value->kind == Event::kStartObject || value->kind == Event::kStartArray) {
      facts.got = type_name(value->kind);
    } else if (value->kind == Event::kEndObject || value->kind == Event::kEndArray) {
      facts.count = value->count;
    } else if (value->kind == Event::kKey) {
      facts.member = value->member;
    }
  }
  if (member) facts.member = *member;
  const Node& n = *facts.node;
  if (std::strcmp(keyword, "required") == 0 && facts.member.empty() && f.has_present) {
    for (size_t i = 0; i < n.properties.size(); ++i)
      if (n.properties[i].required && !f.present[i]) {
        facts.member = n.properties[i].name;
        break;
      }
  } else if (one_of_these(keyword, {"minItems", "maxItems"}) && facts.count < 0) {
    facts.count = f.element_index;
  } else if (one_of_these(keyword, {"minContains", "maxContains"})) {
    facts.count = f.contains_matched;
  } else if (std::strcmp(keyword, "unevaluatedProperties") == 0) {
    for (size_t j = 0; j < f.undecided.size(); ++j)
      if (!evaluated_in_place(f, j)) {
        facts.member = f.undecided[j];
        break;
      }
  } else if (std::strcmp(keyword, "unevaluatedItems") == 0) {
    for (size_t j = 0; j < f.undecided_items.size(); ++j)
      if (!evaluated_in_place(f, j)) {
        facts.count = f.undecided_items[j];
        break;
      }
  } else if (one_of_these(keyword, {"allOf", "anyOf", "oneOf", "then", "else", "$ref", "$dynamicRef",
                                    "$recursiveRef", "dependencies", "dependentRequired", "dependentSchemas",
                                    "patternProperties"})) {
    if (!f.evaluations.empty() || !f.pattern_evaluations.empty() || f.has_present)
      facts.branches = branch_text(f, keyword, member);
  }
  return compose_detail(facts);
}

// The failed evaluation's first error: its keyword, where it stands, and
// its detail (without the value, which is gone by then).
std::string Evaluator::first_error_text(uint32_t id) const {
  if (id == kFailedBranch) return "its tag member has another value";
  if (is_placeholder(id)) return std::string();
  const Evaluation& b = *pool_[id];
  if (b.depth == 0) return "fails";
  const Frame& t = b.frames[b.depth - 1];
  const char* keyword = t.invalid_keyword;
  if (!keyword) return "fails";
  const bool patterns = b.depth > 1 && std::strcmp(keyword, "patternProperties") == 0;
  const NodeId node = patterns ? b.frames[b.depth - 2].node : t.node;
  ErrorFacts facts;
  facts.node = &program_.node(node);
  facts.keyword = keyword;
  if (std::strcmp(keyword, "required") == 0 && t.has_present)
    for (size_t i = 0; i < facts.node->properties.size(); ++i)
      if (facts.node->properties[i].required && !t.present[i]) {
        facts.member = facts.node->properties[i].name;
        break;
      }
  if (one_of_these(keyword, {"minItems", "maxItems"})) facts.count = t.element_index;
  return std::string(keyword) + " at " + facts.node->pointer + ": " + compose_detail(facts);
}

// How close a failed evaluation came to holding, for the closest branch of
// a union: a branch of the value's type (whose first error is no "type" or
// "false") is closer than one that is not, and deeper in the value is
// closer at equal depth and kind; the first branch wins a tie.
size_t Evaluator::failure_depth(uint32_t id) const {
  if (is_placeholder(id)) return 0;
  const Evaluation& b = *pool_[id];
  if (b.depth == 0) return 0;
  const char* keyword = b.frames[b.depth - 1].invalid_keyword;
  const bool wrong_type = keyword && (std::strcmp(keyword, "type") == 0 || std::strcmp(keyword, "false") == 0);
  return b.depth * 2 + (wrong_type ? 0 : 1);
}

// What the branches of a failed in-place keyword did.
std::string Evaluator::branch_text(const Frame& f, const char* keyword, const std::string* member) const {
  const Node& n = program_.node(f.node);
  auto slot_id = [&](uint32_t slot) { return slot < f.evaluations.size() ? f.evaluations[slot] : kBranchNotMade; };
  auto valid_slot = [&](uint32_t slot) {
    const uint32_t id = slot_id(slot);
    return id != kBranchNotMade && is_valid(id);
  };
  if (std::strcmp(keyword, "allOf") == 0) {
    for (uint32_t i = n.all_of.begin; i < n.all_of.begin + n.all_of.count; ++i)
      if (!valid_slot(i)) return "branch " + std::to_string(i - n.all_of.begin) + " fails: " + first_error_text(slot_id(i));
  }
  if (one_of_these(keyword, {"anyOf", "oneOf"})) {
    const program::Range& r = keyword[0] == 'a' ? n.any_of : n.one_of;
    std::vector<uint32_t> held;
    uint32_t closest = kNoSlot;
    for (uint32_t i = r.begin; i < r.begin + r.count; ++i) {
      if (valid_slot(i))
        held.push_back(i - r.begin);
      else if (closest == kNoSlot || failure_depth(slot_id(i)) > failure_depth(slot_id(closest)))
        closest = i;
    }
    if (held.size() > 1) {
      std::string list;
      for (size_t k = 0; k < held.size() && k < 5; ++k) list += (k ? ", " : "") + std::to_string(held[k]);
      if (held.size() > 5) list += ", ...";
      return "matches " + std::to_string(held.size()) + " branches (" + list + "); exactly one must match";
    }
    if (closest == kNoSlot) return std::string();
    return "all " + std::to_string(r.count) + (r.count == 1 ? " branch fails" : " branches fail") + "; closest, branch " +
           std::to_string(closest - r.begin) + ": " + first_error_text(slot_id(closest));
  }
  if (std::strcmp(keyword, "then") == 0)
    return "matches \"if\" but not \"then\": " + first_error_text(slot_id(n.then_slot));
  if (std::strcmp(keyword, "else") == 0)
    return "matches neither \"if\" nor \"else\": " + first_error_text(slot_id(n.else_slot));
  if (std::strcmp(keyword, "$ref") == 0) return "fails its \"$ref\": " + first_error_text(slot_id(n.ref_slot));
  if (keyword[0] == '$') return std::string("fails its \"") + keyword + "\": " + first_error_text(slot_id(n.dynamic_slot));
  if (std::strcmp(keyword, "patternProperties") == 0) {
    const size_t count = f.pattern_evaluations.size();
    for (size_t i = 0; i < count; ++i)
      if (!is_valid(f.pattern_evaluations[i])) {
        const std::string& at = program_.node(pool_[f.pattern_evaluations[i]]->root).pointer;
        return "fails the schema at " + at + ": " + first_error_text(f.pattern_evaluations[i]);
      }
    return std::string();
  }
  // dependencies, dependentRequired, dependentSchemas: the first failing
  // name (the one named by `member`, when given).
  if (!f.has_present) return std::string();
  const bool lists = std::strcmp(keyword, "dependentSchemas") != 0;
  const bool schemas = std::strcmp(keyword, "dependentRequired") != 0;
  for (size_t i = 0; i < n.properties.size(); ++i) {
    if (!f.present[i]) continue;
    const program::Property& p = n.properties[i];
    if (lists && p.has_list)
      for (uint32_t k : p.needs)
        if (!f.present[k] && (!member || *member == n.properties[k].name))
          return "has member " + quoted_cut(p.name.data(), p.name.size()) + ", so must have member " +
                 quoted_cut(n.properties[k].name.data(), n.properties[k].name.size());
    if (schemas && p.dependency_slot != kNoSlot && !valid_slot(p.dependency_slot) && (!member || *member == p.name))
      return "has member " + quoted_cut(p.name.data(), p.name.size()) + ", so must match its dependency: " +
             first_error_text(slot_id(p.dependency_slot));
  }
  return std::string();
}

}  // namespace evaluate
}  // namespace tarnwick
