#include "zuv_x/value.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "zuv_base/fatal.hpp"
#include "zuv_x/records.hpp"

namespace zuv_x {

void overflow_owner_count() {
    zuv_base::fatal("owner count of a shared record overflowed");
}

uint64_t XFunc::next_serial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void BorrowGuard::conflict(const char* what) {
    zuv_base::fatal("{}", what);
}

// ------------------------------------------------------------- release ----

namespace {

void free_one(XRecord* r) {
    switch (r->record_kind) {
        case RecordKind::List:
            delete static_cast<XList*>(r);
            break;
        case RecordKind::Object:
            delete static_cast<XObject*>(r);
            break;
        case RecordKind::Instance:
            delete static_cast<XInstance*>(r);
            break;
        case RecordKind::Class:
            delete static_cast<XClass*>(r);
            break;
        case RecordKind::Function:
            delete static_cast<XFunc*>(r);
            break;
        case RecordKind::Feature:
            delete static_cast<XFeature*>(r);
            break;
        case RecordKind::Vector:
            delete static_cast<XVector*>(r);
            break;
        case RecordKind::Method:
            delete static_cast<XMethod*>(r);
            break;
    }
}

struct ReleaseQueue {
    bool active = false;
    std::vector<XRecord*> pending;
};
thread_local ReleaseQueue g_release;

}  // namespace

// Records freed while another is being freed are queued instead of freed in
// place, so freeing a deep chain takes a loop, not a deep native stack.
void destroy_record(XRecord* r) {
    // A vector box holds no owners, so it goes straight back to its pool.
    if (r->record_kind == RecordKind::Vector) {
        delete static_cast<XVector*>(r);
        return;
    }
    ReleaseQueue& q = g_release;
    if (q.active) {
        q.pending.push_back(r);
        return;
    }
    q.active = true;
    free_one(r);
    while (!q.pending.empty()) {
        XRecord* next = q.pending.back();
        q.pending.pop_back();
        free_one(next);
    }
    q.active = false;
}

XMethod::XMethod(XInstance* r, XFunc* f) : XRecord(RecordKind::Method), receiver(r), fn(f) {
    retain(receiver);
    retain(fn);
}

// Both owners go through `release`, so a chain of methods whose receivers
// hold further methods is freed by the release loop, not by recursion.
XMethod::~XMethod() {
    release(fn);
    release(receiver);
}

XClass::XClass(ClassPtr d, XClass* p) : XRecord(RecordKind::Class), decl(std::move(d)), parent(p) {
    if (parent) retain(parent);
    methods.reserve(decl->methods.size());
    method_names.reserve(decl->methods.size());
    for (const auto& m : decl->methods) {
        methods.push_back(new XFunc(m));
        method_names.push_back(m->name);
    }
}

XClass::~XClass() {
    for (XFunc* m : methods) release(m);
    if (parent) release(parent);
}

XFunc* XClass::find_method(Symbol name) const {
    for (const XClass* c = this; c; c = c->parent)
        for (std::size_t i = 0; i < c->method_names.size(); ++i)
            if (c->method_names[i] == name) return c->methods[i];
    return nullptr;
}

bool XClass::is_or_rides(Symbol name) const {
    for (const XClass* c = this; c; c = c->parent)
        if (c->name() == name) return true;
    return false;
}

XInstance::~XInstance() {
    fields.clear();
    release(cls);
}

XField* XInstance::find(std::string_view name) {
    for (auto& f : fields)
        if (f.name.text() == name) return &f;
    return nullptr;
}

std::optional<XType> XInstance::field_type(std::string_view name) {
    SharedBorrow b(guard);
    if (XField* f = find(name)) return f->type;
    return std::nullopt;
}

std::optional<XValue> XInstance::get_field(std::string_view name) {
    SharedBorrow b(guard);
    if (XField* f = find(name)) return f->value;
    return std::nullopt;
}

bool XInstance::set_field(std::string_view name, XValue value) {
    XValue old;
    {
        ExclusiveBorrow b(guard);
        XField* f = find(name);
        if (!f) return false;
        old = std::exchange(f->value, std::move(value));
    }
    return true;  // `old` is released outside the borrow
}

std::vector<ScriptFieldEntry> XInstance::field_entries() {
    std::vector<ScriptFieldEntry> out;
    SharedBorrow b(guard);
    for (const XField& slot : fields) {
        const FieldDecl* decl = nullptr;
        const XClass* owner = nullptr;
        for (const XClass* c = cls; c && !decl; c = c->parent)
            for (const FieldDecl& fd : c->decl->fields)
                if (fd.name == slot.name) {
                    decl = &fd;
                    owner = c;
                    break;
                }
        if (!decl || decl->visibility == Visibility::None) continue;
        out.push_back({std::string(slot.name.text()), slot.type, slot.value, decl->visibility,
                       owner->decl->names});
    }
    return out;
}

// -------------------------------------------------------------- values ----

XValue XValue::string(std::string_view text) {
    return string(SharedText::from(text));
}
XValue XValue::string(std::string&& text) {
    return string(SharedText::from(text));
}

XValue XValue::adopt_instance(XInstance* i) {
    return make_ptr(Kind::Instance, i);
}
XValue XValue::adopt_class(XClass* c) {
    return make_ptr(Kind::Class, c);
}
XValue XValue::adopt_function(XFunc* f) {
    return make_ptr(Kind::Function, f);
}
XValue XValue::share_instance(XInstance* i) {
    retain(i);
    return make_ptr(Kind::Instance, i);
}
XValue XValue::share_class(XClass* c) {
    retain(c);
    return make_ptr(Kind::Class, c);
}
XValue XValue::share_function(XFunc* f) {
    retain(f);
    return make_ptr(Kind::Function, f);
}
XValue XValue::method(XInstance* receiver, XFunc* fn) {
    return make_ptr(Kind::Method, new XMethod(receiver, fn));
}

XValue XValue::feature(std::string_view name, int64_t entity) {
    return make_ptr(Kind::Feature, new XFeature(SharedText::from(name), entity));
}

XValue XValue::from_list(std::vector<XValue> items) {
    return adopt_list(new XList(std::move(items)));
}

XValue XValue::from_object(std::vector<std::pair<SharedText, XValue>> entries) {
    auto* o = new XObject();
    o->entries.reserve(entries.size());
    XValue holder = adopt_object(o);
    for (auto& [k, v] : entries) o->entries.push_back(XObjectEntry{std::move(k), std::move(v)});
    o->account();
    return holder;
}

void XObject::catch_up() {
    if (indexed_ > entries.size()) forget_index();
    for (; indexed_ < entries.size(); ++indexed_)
        index_.try_emplace(entries[indexed_].key.view(), static_cast<uint32_t>(indexed_));
}

XObjectEntry* XObject::find(std::string_view key) {
    if (entries.size() <= kIndexFrom) {
        for (auto& e : entries)
            if (e.key.view() == key) return &e;
        return nullptr;
    }
    catch_up();
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries[it->second];
}

void XObject::put(std::string_view key, XValue value, XValue& old) {
    if (XObjectEntry* e = find(key)) {
        old = std::exchange(e->value, std::move(value));
        return;
    }
    entries.push_back(XObjectEntry{SharedText::from(key), std::move(value)});
    account();
}

XValue XObject::remove(std::string_view key) {
    XObjectEntry* e = find(key);
    if (!e) return XValue();
    auto at = static_cast<size_t>(e - entries.data());
    XValue removed;
    removed.swap(entries[at].value);
    for (size_t i = at + 1; i < entries.size(); ++i) std::swap(entries[i - 1], entries[i]);
    entries.pop_back();
    forget_index();
    return removed;
}

std::vector<XValue> XObject::keys() {
    SharedBorrow b(guard);
    std::vector<XValue> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(XValue::string(e.key));
    return out;
}

std::vector<XValue> copy_items(XList& list) {
    SharedBorrow b(list.guard);
    return list.items;
}

bool XValue::equals(const XValue& o) const {
    if (kind_ == Kind::Integer && o.kind_ == Kind::Integer) return u_.i == o.u_.i;
    if (is_number() && o.is_number()) return number_value() == o.number_value();
    if (kind_ != o.kind_) return false;
    switch (kind_) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return u_.b == o.u_.b;
        case Kind::String:
        case Kind::Module:
            return text_ref() == o.text_ref();
        case Kind::Vector: {
            const Vec3 &a = u_.vec->v, &b = o.u_.vec->v;
            return a.x == b.x && a.y == b.y && a.z == b.z;
        }
        case Kind::Index:
        case Kind::Object:
        case Kind::Instance:
        case Kind::Class:
            return u_.rec == o.u_.rec;
        case Kind::Feature:
            return u_.feat->entity == o.u_.feat->entity && u_.feat->name == o.u_.feat->name;
        default:
            return false;  // functions, methods and builtins equal nothing
    }
}

bool XValue::has_function(std::string_view name) const {
    if (kind_ != Kind::Instance) return false;
    auto sym = Symbol::find(name);
    return sym && has_function(*sym);
}

bool XValue::has_function(Symbol name) const {
    return kind_ == Kind::Instance && u_.inst->cls->find_method(name) != nullptr;
}

bool XValue::to_number(double& out, std::string& error) const {
    if (kind_ == Kind::Integer) {
        out = static_cast<double>(u_.i);
        return true;
    }
    if (kind_ == Kind::Float) {
        out = u_.f;
        return true;
    }
    error = "expected a number, got " + type_name();
    return false;
}

// -------------------------------------------------------------- texts ----

namespace {

constexpr std::string_view kBuiltinNames[] = {"RANGE",      "LENGTH",     "TYPEOF",
                                              "GetFeature", "AddFeature", "RemoveFeature",
                                              "HasFeature", "BeActive",   "IsActive"};

void write_int(int64_t i, std::string& out) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, r.ptr);
}

// Everything except lists and objects (which the caller walks).
void write_scalar(const XValue& v, std::string& out) {
    switch (v.kind()) {
        case Kind::Null:
            out += "NULL";
            break;
        case Kind::Bool:
            out += v.as_bool() ? "TRUE" : "FALSE";
            break;
        case Kind::Integer:
            write_int(v.as_int(), out);
            break;
        case Kind::Float:
            XValue::write_component(v.as_float(), out);
            break;
        case Kind::String:
            out += v.as_text();
            break;
        case Kind::Vector: {
            const Vec3& p = v.as_vector();
            out += '(';
            XValue::write_component(p.x, out);
            out += ", ";
            XValue::write_component(p.y, out);
            out += ", ";
            XValue::write_component(p.z, out);
            out += ')';
            break;
        }
        case Kind::Instance:
            out += '<';
            out += v.as_instance()->cls->name().text();
            out += '>';
            break;
        case Kind::Function:
        case Kind::Method:
            out += "<function ";
            out += v.as_function()->name().text();
            out += '>';
            break;
        case Kind::Class:
            out += "<class ";
            out += v.as_class()->name().text();
            out += '>';
            break;
        case Kind::Module:
            out += "<module ";
            out += v.as_module_name().view();
            out += '>';
            break;
        case Kind::Builtin:
            out += "<builtin ";
            out += builtin_name(v.as_builtin());
            out += '>';
            break;
        case Kind::Feature:
            out += '<';
            out += v.as_feature()->name.view();
            out += " feature of ";
            write_int(v.as_feature()->entity, out);
            out += '>';
            break;
        case Kind::Index:
            out += "[...]";
            break;
        case Kind::Object:
            out += "{...}";
            break;
    }
}

}  // namespace

std::string_view builtin_name(uint8_t index) {
    return index < std::size(kBuiltinNames) ? kBuiltinNames[index] : std::string_view("?");
}

std::optional<uint8_t> builtin_index(std::string_view name) {
    for (size_t i = 0; i < std::size(kBuiltinNames); ++i)
        if (kBuiltinNames[i] == name) return static_cast<uint8_t>(i);
    return std::nullopt;
}

void XValue::write_component(double d, std::string& out) {
    if (std::isnan(d)) {
        out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-inf" : "inf";
        return;
    }
    char buf[64];
    if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 1);
        out.append(buf, r.ptr);
        return;
    }
    // The shortest digits that read back to `d`, then written out
    // positionally: the scientific form [-]D[.DDD]e±X gives digits and exponent.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    size_t e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view exp_text = sci.substr(e_at + 1);
    if (exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    auto whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        return;
    }
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole);
}

// Lists and objects are walked with an explicit stack: a deeply nested value
// must not exhaust the native stack. A record met again while it is still
// being written (a cycle) is written as "[...]" or "{...}".
void XValue::write_text(std::string& out) const {
    if (kind_ != Kind::Index && kind_ != Kind::Object) {
        write_scalar(*this, out);
        return;
    }
    struct Open {
        XRecord* rec;
        bool is_list;
        size_t next;
    };
    constexpr size_t kScanDepth = 32;
    std::vector<Open> stack;
    std::unordered_set<XRecord*> deep;  // open records beyond kScanDepth

    auto is_open = [&](XRecord* r) {
        size_t n = std::min(stack.size(), kScanDepth);
        for (size_t i = 0; i < n; ++i)
            if (stack[i].rec == r) return true;
        return !deep.empty() && deep.count(r) != 0;
    };
    auto open = [&](const XValue& v) {
        bool is_list = v.kind_ == Kind::Index;
        XRecord* rec = v.u_.rec;
        if (is_open(rec)) {
            out += is_list ? "[...]" : "{...}";
            return;
        }
        if (stack.size() >= kScanDepth) deep.insert(rec);
        stack.push_back(Open{rec, is_list, 0});
        if (is_list)
            static_cast<XList*>(rec)->guard.lock_shared();
        else
            static_cast<XObject*>(rec)->guard.lock_shared();
        out += is_list ? '[' : '{';
    };
    auto write_item = [&](const XValue& item) {
        if (item.kind_ == Kind::String) {
            out += '"';
            out += item.as_text();
            out += '"';
        } else if (item.kind_ == Kind::Index || item.kind_ == Kind::Object) {
            open(item);
        } else {
            write_scalar(item, out);
        }
    };

    // An allocation failure midway must not leave the open records borrowed.
    struct Unlock {
        std::vector<Open>& stack;
        ~Unlock() {
            for (const Open& o : stack) {
                if (o.is_list)
                    static_cast<XList*>(o.rec)->guard.unlock_shared();
                else
                    static_cast<XObject*>(o.rec)->guard.unlock_shared();
            }
        }
    } unlock{stack};
    open(*this);
    while (!stack.empty()) {
        Open& top = stack.back();
        size_t size = top.is_list ? static_cast<XList*>(top.rec)->items.size()
                                  : static_cast<XObject*>(top.rec)->entries.size();
        if (top.next >= size) {
            out += top.is_list ? ']' : '}';
            if (top.is_list)
                static_cast<XList*>(top.rec)->guard.unlock_shared();
            else
                static_cast<XObject*>(top.rec)->guard.unlock_shared();
            if (stack.size() > kScanDepth) deep.erase(top.rec);
            stack.pop_back();
            continue;
        }
        size_t i = top.next++;
        if (i > 0) out += ", ";
        if (top.is_list) {
            const XValue& item = static_cast<XList*>(top.rec)->items[i];
            write_item(item);  // may push: `top` is not used afterwards
        } else {
            const XObjectEntry& e = static_cast<XObject*>(top.rec)->entries[i];
            out += '"';
            out += e.key.view();
            out += "\": ";
            write_item(e.value);
        }
    }
}

std::string XValue::to_text() const {
    std::string out;
    write_text(out);
    return out;
}

std::vector<std::string> collect_value_texts(const std::vector<XValue>& values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const auto& v : values) out.push_back(v.to_text());
    return out;
}

std::string XValue::type_name() const {
    switch (kind_) {
        case Kind::Null:
            return "NULL";
        case Kind::Bool:
            return "BOOL";
        case Kind::Integer:
            return "INTEGER";
        case Kind::Float:
            return "FLOAT";
        case Kind::String:
            return "STRING";
        case Kind::Vector:
            return "VECTOR";
        case Kind::Index:
            return "INDEX";
        case Kind::Object:
            return "OBJECT";
        case Kind::Instance:
            return std::string(u_.inst->cls->name().text());
        case Kind::Function:
        case Kind::Method:
        case Kind::Builtin:
            return "FUNCTION";
        case Kind::Class:
            return "CLASS";
        case Kind::Module:
            return "MODULE";
        case Kind::Feature:
            return std::string(u_.feat->name.view());
    }
    return "NULL";
}

// ------------------------------------------------------------- unicode ----

namespace {
size_t utf8_seq_len(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;  // a stray byte counts as one character
}
}  // namespace

size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) i += utf8_seq_len(static_cast<unsigned char>(s[i]));
    return n;
}

std::vector<std::string_view> utf8_chars(std::string_view s) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < s.size();) {
        size_t len = std::min(utf8_seq_len(static_cast<unsigned char>(s[i])), s.size() - i);
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

namespace {

// Character count, each character's byte offset, then the size; charged to
// `budget` when there is one.
std::uint32_t* build_char_starts(std::string_view s, ByteBudget* budget) {
    const size_t count = utf8_length(s);
    const size_t bytes = (count + 2) * sizeof(std::uint32_t);
    if (budget) budget->charge(bytes);
    auto* starts = static_cast<std::uint32_t*>(std::malloc(bytes));
    if (!starts) {
        if (budget) budget->refund(bytes);
        throw std::bad_alloc();
    }
    starts[0] = static_cast<std::uint32_t>(count);
    size_t n = 1;
    for (size_t i = 0; i < s.size();) {
        starts[n++] = static_cast<std::uint32_t>(i);
        i += std::min(utf8_seq_len(static_cast<unsigned char>(s[i])), s.size() - i);
    }
    starts[n] = static_cast<std::uint32_t>(s.size());
    return starts;
}

}  // namespace

const std::uint32_t* SharedText::char_starts() const {
    if (!rep_ || rep_->size > UINT32_MAX - 1) return nullptr;
    if (!rep_->interned) {
        if (!rep_->starts) rep_->starts = build_char_starts(view(), rep_->budget);
        return rep_->starts;
    }
    // Threads share interned texts: the first to finish the offsets keeps
    // them, any other frees its copy.
    std::atomic_ref<std::uint32_t*> slot(rep_->starts);
    if (std::uint32_t* starts = slot.load(std::memory_order_acquire)) return starts;
    std::uint32_t* made = build_char_starts(view(), nullptr);
    std::uint32_t* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
    std::free(made);
    return expected;
}

void SharedText::free_starts(Rep* rep) noexcept {
    if (!rep->starts) return;
    if (rep->budget) rep->budget->refund((size_t{rep->starts[0]} + 2) * sizeof(std::uint32_t));
    std::free(rep->starts);
    rep->starts = nullptr;
}

size_t SharedText::char_count() const {
    if (is_ascii()) return size();
    if (const std::uint32_t* starts = char_starts()) return starts[0];
    return utf8_length(view());  // past 4 GiB
}

std::string_view SharedText::char_at(size_t index) const {
    const std::string_view s = view();
    if (is_ascii()) return s.substr(index, 1);
    if (const std::uint32_t* starts = char_starts())
        return s.substr(starts[index + 1], starts[index + 2] - starts[index + 1]);
    size_t i = 0;
    for (size_t k = 0; k < index; ++k)
        i += std::min(utf8_seq_len(static_cast<unsigned char>(s[i])), s.size() - i);
    return s.substr(i, std::min(utf8_seq_len(static_cast<unsigned char>(s[i])), s.size() - i));
}

std::vector<XValue> XValue::char_values() const {
    std::vector<XValue> out;
    for (auto c : utf8_chars(as_text())) out.push_back(XValue::string(c));
    return out;
}

int64_t float_to_int(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

bool float_is_integral(double d) {
    return std::isfinite(d) && d == std::trunc(d);
}

}  // namespace zuv_x
