#pragma once
// Values of X. An XValue is 16 bytes: a kind tag and one 8-byte payload.
// Numbers, booleans and builtins sit in the payload; texts, vectors, lists,
// objects, instances, classes, functions, bound methods and features live in
// shared records with plain (non-atomic) owner counts, because one interpreter
// is only ever used by one thread. Copying a value adds an owner, never copies
// a record. Releasing the last owner frees records without native recursion,
// so a list nested a million levels deep is freed as safely as a flat one.

#include <cstdint>
#include <expected>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zuv_x/detail/small_block.hpp"
#include "zuv_x/symbol.hpp"

namespace zuv_x {

// Kinds whose payload holds an owner carry `kSharedKind`, so copying and
// destroying a value decide whether there is an owner to count with one bit
// test. Of those, the text kinds also carry `kTextKind`: their payload is a
// SharedText, every other shared payload an XRecord pointer.
inline constexpr uint8_t kSharedKind = 0x80;
inline constexpr uint8_t kTextKind = 0x40;
enum class Kind : uint8_t {
    Null,
    Bool,
    Integer,
    Float,
    Builtin,
    String = kSharedKind | kTextKind,
    Module,
    Vector = kSharedKind,
    Index,
    Object,
    Instance,
    Function,
    Method,
    Class,
    Feature,
};

// Tag of a shared record, so the releaser knows what it frees.
enum class RecordKind : uint8_t {
    List,
    Object,
    Instance,
    Class,
    Function,
    Feature,
    Vector,
    Method
};

struct XRecord {
    uint32_t refs = 1;
    RecordKind record_kind;
    explicit XRecord(RecordKind k) : record_kind(k) {}
};

// Adds one owner; an owner count that would overflow is a broken invariant.
void overflow_owner_count();
inline void retain(XRecord* r) {
    if (r->refs == std::numeric_limits<uint32_t>::max()) overflow_owner_count();
    ++r->refs;
}
// Frees the record and everything only it held; never recurses natively.
void destroy_record(XRecord* r);
inline void release(XRecord* r) {
    if (--r->refs == 0) destroy_record(r);
}

// Counts readers and one writer of a list, an object or a field table.
// Conflicts are broken invariants (fatal stops), never script errors.
struct BorrowGuard {
    int32_t state = 0;  // > 0 readers, -1 one writer
    void lock_shared() {
        if (state < 0) [[unlikely]]
            conflict("already mutably borrowed");
        ++state;
    }
    void unlock_shared() { --state; }
    void lock_exclusive() {
        if (state != 0) [[unlikely]]
            conflict("already borrowed");
        state = -1;
    }
    void unlock_exclusive() { state = 0; }
    [[noreturn]] [[gnu::cold]] static void conflict(const char* what);
};

struct SharedBorrow {
    BorrowGuard& g;
    explicit SharedBorrow(BorrowGuard& guard) : g(guard) { g.lock_shared(); }
    ~SharedBorrow() { g.unlock_shared(); }
    SharedBorrow(const SharedBorrow&) = delete;
    SharedBorrow& operator=(const SharedBorrow&) = delete;
};
struct ExclusiveBorrow {
    BorrowGuard& g;
    explicit ExclusiveBorrow(BorrowGuard& guard) : g(guard) { g.lock_exclusive(); }
    ~ExclusiveBorrow() { g.unlock_exclusive(); }
    ExclusiveBorrow(const ExclusiveBorrow&) = delete;
    ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
};

struct XList;
struct XObject;
struct XInstance;
struct XClass;
struct XFunc;
struct XFeature;

enum class BinaryOp : uint8_t;  // ast.hpp

struct Vec3 {
    double x, y, z;
};

// The components of a VECTOR value. Values share boxes, so a box is only
// ever written while a single value holds it (nobody else can see the
// change); any other operation on vectors makes a new box. Each box is
// charged to the byte budget as the block it takes.
struct XVector : XRecord, SmallBlockRecord<XVector> {
    FixedCharge<detail::kSmallBlockBytes> charge;
    Vec3 v;
    explicit XVector(Vec3 p) : XRecord(RecordKind::Vector), v(p) {}
};

// A bound method: one owner of the receiver and one of the function.
struct XMethod : XRecord, SmallBlockRecord<XMethod> {
    FixedCharge<detail::kSmallBlockBytes> charge;
    XInstance* receiver;
    XFunc* fn;
    XMethod(XInstance* r, XFunc* f);  // shares both
    ~XMethod();
    XMethod(const XMethod&) = delete;
    XMethod& operator=(const XMethod&) = delete;
};

class XValue {
  public:
    XValue() : kind_(Kind::Null) { u_.w = 0; }
    ~XValue() {
        if (is_shared()) release_payload();
    }
    XValue(const XValue& o) : kind_(o.kind_) {
        copy_payload(o);
        if (is_shared()) retain_payload();
    }
    XValue(XValue&& o) noexcept : kind_(o.kind_) {
        copy_payload(o);
        o.kind_ = Kind::Null;
    }
    XValue& operator=(const XValue& o) {
        XValue copy(o);
        *this = std::move(copy);
        return *this;
    }
    XValue& operator=(XValue&& o) noexcept {
        if (this != &o) {
            if (is_shared()) release_payload();
            kind_ = o.kind_;
            copy_payload(o);
            o.kind_ = Kind::Null;
        }
        return *this;
    }
    void swap(XValue& o) noexcept {
        XValue t(std::move(o));
        o = std::move(*this);
        *this = std::move(t);
    }

    // Constructors of each kind. The record-taking ones adopt one owner.
    static XValue null() { return XValue(); }
    static XValue boolean(bool b) {
        XValue v;
        v.kind_ = Kind::Bool;
        v.u_.w = b ? 1 : 0;  // the whole word: see copy_payload
        return v;
    }
    static XValue integer(int64_t i) {
        XValue v;
        v.kind_ = Kind::Integer;
        v.u_.i = i;
        return v;
    }
    static XValue number(double f) {
        XValue v;
        v.kind_ = Kind::Float;
        v.u_.f = f;
        return v;
    }
    static XValue vector(double x, double y, double z) { return vector(Vec3{x, y, z}); }
    static XValue vector(Vec3 p) { return make_ptr(Kind::Vector, new XVector(p)); }
    static XValue string(std::string_view text);
    static XValue string(std::string&& text);
    static XValue string(const char* text) { return string(std::string_view(text)); }
    static XValue string(SharedText text) { return make_text(Kind::String, std::move(text)); }
    static XValue string(Symbol name) { return make_text(Kind::String, name.shared()); }
    static XValue adopt_list(XList* l);
    static XValue adopt_object(XObject* o);
    static XValue adopt_instance(XInstance* i);
    static XValue adopt_class(XClass* c);
    static XValue adopt_function(XFunc* f);
    static XValue share_instance(XInstance* i);
    static XValue share_class(XClass* c);
    static XValue share_function(XFunc* f);
    // A bound method; shares both the receiver and the function.
    static XValue method(XInstance* receiver, XFunc* fn);
    static XValue module(SharedText name) { return make_text(Kind::Module, std::move(name)); }
    static XValue module(std::string_view name) { return module(SharedText::from(name)); }
    static XValue builtin(uint8_t index) {
        XValue v;
        v.kind_ = Kind::Builtin;
        v.u_.i = index;
        return v;
    }
    static XValue feature(std::string_view name, int64_t entity);
    // The run loop's stand-in for a callee it resolved without taking an
    // owner, on its operand stack only: a NULL that carries the function in
    // its payload. It is only ever read where the loop put it, and the loop
    // clears the payload of every real NULL it may meet there.
    static XValue resolved_callee(XFunc* f) {
        XValue v;
        v.u_.fn = f;
        return v;
    }
    XFunc* as_resolved_callee() const { return kind_ == Kind::Null ? u_.fn : nullptr; }

    // A new INDEX holding exactly these values, in order.
    static XValue from_list(std::vector<XValue> items);
    // A new OBJECT holding exactly these entries; keys are not checked for repeats.
    static XValue from_object(std::vector<std::pair<SharedText, XValue>> entries);

    XValue clone() const { return *this; }
    // Drops what the value holds: it becomes NULL, its payload left as it was.
    void clear() {
        if (is_shared()) release_payload();
        kind_ = Kind::Null;
    }

    // In-place setters for the evaluator's hot paths (no temporary value).
    void set_integer(int64_t i) {
        if (is_shared()) release_payload();
        kind_ = Kind::Integer;
        u_.i = i;
    }
    void set_number(double f) {
        if (is_shared()) release_payload();
        kind_ = Kind::Float;
        u_.f = f;
    }
    void set_boolean(bool b) {
        if (is_shared()) release_payload();
        kind_ = Kind::Bool;
        u_.w = b ? 1 : 0;
    }

    // Makes this a VECTOR of `p`, writing into this value's own box when it
    // holds the box's only owner (no one else can see the change).
    void set_vector(Vec3 p) {
        if (holds_sole_vector())
            u_.vec->v = p;
        else
            *this = vector(p);
    }
    // Vector arithmetic without a new box: `l` becomes `l op r` when one of
    // the two holds the only owner of its VECTOR box, which then takes the
    // result; `r` may be left NULL. False, changing neither, when `op` is not
    // vector arithmetic on these kinds or no box is free to reuse.
    static bool vector_op_in_place(BinaryOp op, XValue& l, XValue& r);

    // Appends to a STRING in place when this value holds the text's only
    // owner; false (nothing changed) otherwise.
    bool append_text_in_place(std::string_view more) {
        return kind_ == Kind::String && text_ref().append_in_place(more);
    }

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_number() const { return kind_ == Kind::Integer || kind_ == Kind::Float; }
    bool as_bool() const { return u_.b; }
    int64_t as_int() const { return u_.i; }
    double as_float() const { return u_.f; }
    double number_value() const {
        return kind_ == Kind::Integer ? static_cast<double>(u_.i) : u_.f;
    }
    // The components live in the value's box: the reference is good while
    // this value holds it (assigning to the value may free the box).
    const Vec3& as_vector() const { return u_.vec->v; }
    const SharedText& as_shared_text() const { return text_ref(); }
    std::string_view as_text() const { return text_ref().view(); }
    XList* as_list() const { return u_.l; }
    XObject* as_object() const { return u_.o; }
    XInstance* as_instance() const { return kind_ == Kind::Method ? u_.meth->receiver : u_.inst; }
    XClass* as_class() const { return u_.c; }
    XFunc* as_function() const { return kind_ == Kind::Method ? u_.meth->fn : u_.fn; }
    const SharedText& as_module_name() const { return text_ref(); }
    uint8_t as_builtin() const { return static_cast<uint8_t>(u_.i); }
    XFeature* as_feature() const { return u_.feat; }

    bool equals(const XValue& other) const;
    bool is_truthy() const {
        switch (kind_) {
            case Kind::Null:
                return false;
            case Kind::Bool:
                return u_.b;
            case Kind::Integer:
                return u_.i != 0;
            case Kind::Float:
                return u_.f != 0.0;
            case Kind::String:
                return !text_ref().empty();
            default:
                return true;
        }
    }
    bool has_function(std::string_view name) const;
    bool has_function(Symbol name) const;

    // Display text of scripts (DISPLAY, STRING(x), joining).
    void write_text(std::string& out) const;
    std::string to_text() const;
    static void write_component(double d, std::string& out);
    // Name of the value's type as TYPEOF and the messages report it.
    std::string type_name() const;

    // Number reading of VECTOR(...) and the like: INTEGER converted, FLOAT as is.
    // On failure `error` gets "expected a number, got {}".
    bool to_number(double& out, std::string& error) const;

    // One STRING per Unicode character of a STRING value.
    std::vector<XValue> char_values() const;

    // The binary operators other than AND and OR (operators.cpp). Failures
    // are bare messages; the evaluator adds the expression's line.
    static std::expected<XValue, std::string> binary_op(BinaryOp op, const XValue& left,
                                                        const XValue& right);
    // The built-in methods of texts, lists, objects and vectors, and the "has
    // no member" answer of every other kind (builtins.cpp). Consumes `args`.
    static std::expected<XValue, std::string> call_method(const XValue& receiver,
                                                          std::string_view name,
                                                          std::vector<XValue>&& args);

  private:
    bool is_shared() const { return (static_cast<uint8_t>(kind_) & kSharedKind) != 0; }
    bool is_text() const { return (static_cast<uint8_t>(kind_) & kTextKind) != 0; }
    bool holds_sole_vector() const { return kind_ == Kind::Vector && u_.vec->refs == 1; }
    // The payload is copied as the one word every kind writes whole, so the
    // load never straddles narrower stores (which would stall forwarding).
    void copy_payload(const XValue& o) { u_.w = o.u_.w; }
    static XValue make_ptr(Kind k, XRecord* r) {
        XValue v;
        v.kind_ = k;
        v.u_.rec = r;
        return v;
    }
    static XValue make_text(Kind k, SharedText text) {
        XValue v;
        v.kind_ = k;
        new (v.u_.txt) SharedText(std::move(text));
        return v;
    }
    SharedText& text_ref() { return *std::launder(reinterpret_cast<SharedText*>(u_.txt)); }
    const SharedText& text_ref() const {
        return *std::launder(reinterpret_cast<const SharedText*>(u_.txt));
    }
    // Records are counted inline, and texts up to the atomic count of an
    // interned one.
    void retain_payload() const {
        if (!is_text())
            retain(u_.rec);
        else
            retain_text();
    }
    void release_payload() {
        if (!is_text()) {
            XRecord* r = u_.rec;
            kind_ = Kind::Null;
            release(r);
        } else {
            release_text();
        }
    }
    void retain_text() const {
        // Construct a second handle in scratch storage and leave it be: that
        // is exactly one more owner of the same text.
        alignas(SharedText) unsigned char scratch[sizeof(SharedText)];
        new (scratch) SharedText(text_ref());
    }
    void release_text() {
        text_ref().~SharedText();
        kind_ = Kind::Null;
    }

    Kind kind_;
    union U {
        uint64_t w;
        bool b;
        int64_t i;
        double f;
        XRecord* rec;
        alignas(SharedText) unsigned char txt[sizeof(SharedText)];
        XVector* vec;
        XMethod* meth;
        XList* l;
        XObject* o;
        XInstance* inst;
        XClass* c;
        XFunc* fn;
        XFeature* feat;
    } u_;
};
static_assert(sizeof(XValue) == 16);

// Lists and objects are charged to the byte budget for their storage; code
// that grows `items` or `entries` calls `account()` afterwards.
struct XList : XRecord {
    BorrowGuard guard;
    std::vector<XValue> items;
    BudgetCharge charge;
    XList() : XRecord(RecordKind::List) { account(); }
    explicit XList(std::vector<XValue> v) : XRecord(RecordKind::List), items(std::move(v)) {
        account();
    }
    void account() { charge.set(sizeof(XList) + items.capacity() * sizeof(XValue)); }
};

struct XObjectEntry {
    SharedText key;
    XValue value;
};

// Entries keep their order (the display and GRAB order) and may repeat a key;
// a key finds its first entry. Past a few entries a hash index of first
// positions sits beside the list. Code may append to `entries` directly (the
// index catches up on the next lookup); any other change must go through
// `remove` or be followed by `forget_index`.
struct XObject : XRecord {
    BorrowGuard guard;
    std::vector<XObjectEntry> entries;
    BudgetCharge charge;
    XObject() : XRecord(RecordKind::Object) { account(); }
    void account() {
        charge.set(sizeof(XObject) + entries.capacity() * sizeof(XObjectEntry) +
                   index_.size() * kIndexEntryBytes);
    }
    // First entry with that key, or null.
    XObjectEntry* find(std::string_view key);
    // Sets the first entry of that key, or appends one.
    void put(std::string_view key, XValue value, XValue& old);
    // Removes the first entry of that key and gives its value (NULL if none).
    XValue remove(std::string_view key);
    void forget_index() {
        index_.clear();
        indexed_ = 0;
    }
    // One STRING per key, in entry order, sharing the key texts.
    std::vector<XValue> keys();

  private:
    static constexpr size_t kIndexFrom = 8;                 // entries scanned before an index pays
    static constexpr size_t kIndexEntryBytes = 40;          // a hash node and its bucket, roughly
    std::unordered_map<std::string_view, uint32_t> index_;  // key -> first position
    size_t indexed_ = 0;                                    // entries the index covers
    void catch_up();
};

struct XFeature : XRecord {
    SharedText name;
    int64_t entity;
    XFeature(SharedText n, int64_t e)
        : XRecord(RecordKind::Feature), name(std::move(n)), entity(e) {}
};

inline XValue XValue::adopt_list(XList* l) {
    return make_ptr(Kind::Index, l);
}
inline XValue XValue::adopt_object(XObject* o) {
    return make_ptr(Kind::Object, o);
}

// Shallow copies of a list's items (shared records inside gain an owner).
std::vector<XValue> copy_items(XList& list);
// Display texts of the values, in order.
std::vector<std::string> collect_value_texts(const std::vector<XValue>& values);

// Numeric conversions shared by the conversions, the Math module and indexing.
int64_t float_to_int(double d);    // truncation, saturating; NaN gives 0
bool float_is_integral(double d);  // finite and equal to its truncation
// Number of Unicode characters (code points) of UTF-8 text, and the characters.
size_t utf8_length(std::string_view s);
std::vector<std::string_view> utf8_chars(std::string_view s);

// The fixed table of built-in global names: RANGE, LENGTH, TYPEOF, GetFeature,
// AddFeature, RemoveFeature, HasFeature, BeActive, IsActive.
inline constexpr uint8_t kBuiltinCount = 9;
std::string_view builtin_name(uint8_t index);
std::optional<uint8_t> builtin_index(std::string_view name);

}  // namespace zuv_x
