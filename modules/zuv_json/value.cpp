/*
 * Implements objects as key-sorted member lists, converts values to and from text, and searches a
 * tree for decimals that are not finite. find, insert and erase locate a key by binary search,
 * which works only while members_ is sorted without repeats; insert and erase preserve that order,
 * and from_members establishes it for a whole list at once. Parsing runs through TextReader and
 * printing through Writer.
 */
#include "zuv_json/value.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zuv_json/text_reader.hpp"
#include "zuv_json/writer.hpp"

namespace zuv_json {

namespace {
// string_view compares chars as unsigned bytes, so non-ASCII UTF-8 sorts after ASCII. The searches
// and the sort in from_members must agree on this order, or members would be missed.
bool key_less(const Member& m, std::string_view key) {
    return std::string_view(m.first) < key;
}
}  // namespace

const Value* Object::find(std::string_view key) const {
    auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
    // The lower bound is the first key not less than the one sought, so it may be the end or a
    // different key.
    if (it == members_.end() || it->first != key) return nullptr;
    return &it->second;
}

Value* Object::find(std::string_view key) {
    auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
    if (it == members_.end() || it->first != key) return nullptr;
    return &it->second;
}

Value& Object::insert(std::string key, Value value) {
    auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key), key_less);
    if (it != members_.end() && it->first == key) {
        it->second = std::move(value);
        return it->second;
    }
    // Inserting at the lower bound keeps the order: b added to a and c lands before c. The
    // returned reference lasts only until members are next added or removed.
    it = members_.emplace(it, std::move(key), std::move(value));
    return it->second;
}

bool Object::erase(std::string_view key) {
    auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
    if (it == members_.end() || it->first != key) return false;
    members_.erase(it);
    return true;
}

Object Object::from_members(std::vector<Member> members) {
    Object o;
    const auto by_key = [](const Member& a, const Member& b) { return a.first < b.first; };
    if (!std::is_sorted(members.begin(), members.end(), by_key)) {
        if (members.size() <= 24) {
            // Insertion sort: stable, and no buffer for the usual small record.
            for (std::size_t i = 1; i < members.size(); ++i) {
                // The comparison is strict, so equal keys never swap and the later occurrence
                // stays later, which the pass below depends on.
                for (std::size_t j = i; j > 0 && by_key(members[j], members[j - 1]); --j) {
                    std::swap(members[j], members[j - 1]);
                }
            }
        } else {
            std::stable_sort(members.begin(), members.end(), by_key);
        }
    }
    // Of a run of equal keys keep the last, as a later occurrence replaces
    // an earlier one.
    std::size_t out = 0;
    // For a=1, b=2, a=3 the sorted list is a=1, a=3, b=2: the first is skipped, a=3 moves to slot
    // 0, b=2 to slot 1, and the list is cut to 2.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
        if (out != i) members[out] = std::move(members[i]);
        ++out;
    }
    members.resize(out);
    o.members_ = std::move(members);
    return o;
}

bool Object::operator==(const Object& other) const {
    return members_ == other.members_;
}

std::optional<double> Value::number() const {
    switch (kind()) {
        case Kind::U64:
            // Above 2^53 not every integer has an exact double: 9007199254740993 comes out as
            // 9007199254740992.
            return static_cast<double>(*if_u64());
        case Kind::I64:
            return static_cast<double>(*if_i64());
        case Kind::F64:
            return *if_f64();
        default:
            return std::nullopt;
    }
}

const Value* Value::find(std::string_view key) const {
    const zuv_json::Object* o = if_object();
    return o ? o->find(key) : nullptr;
}

zuv_base::Result<Value> Value::parse(std::string_view text) {
    TextReader in(text);
    auto v = in.read_value();
    if (!v) return v;
    // read_value stops after one value, so without this check `1 2` would be accepted as 1.
    if (auto r = in.finish(); !r) return std::unexpected(std::move(r.error()));
    return v;
}

std::string Value::to_text() const {
    Writer w;
    w.value(*this);
    return std::move(w).take();
}

std::string Path::text() const {
    std::string out;
    for (const auto& s : segments) {
        if (const std::string* key = std::get_if<std::string>(&s)) {
            // A key at the start gets no dot and an index never does: 0, name, 2 gives
            // `[0].name[2]`.
            if (!out.empty()) out += '.';
            out += *key;
        } else {
            out += fmt::format("[{}]", std::get<std::size_t>(s));
        }
    }
    return out;
}

namespace {
bool find_non_finite_in(const Value& v, Path& path) {
    if (const double* d = v.if_f64()) return !std::isfinite(*d);
    if (const Value::Array* a = v.if_array()) {
        for (std::size_t i = 0; i < a->size(); ++i) {
            path.segments.emplace_back(i);
            // On a hit the segments stay in place, so path names the spot when the recursion
            // unwinds; otherwise each is popped before the next sibling.
            if (find_non_finite_in((*a)[i], path)) return true;
            path.segments.pop_back();
        }
    } else if (const Object* o = v.if_object()) {
        for (const Member& m : *o) {
            path.segments.emplace_back(m.first);
            if (find_non_finite_in(m.second, path)) return true;
            path.segments.pop_back();
        }
    }
    return false;
}
}  // namespace

std::optional<Path> find_non_finite(const Value& value) {
    Path path;
    // When the root itself is the offending decimal, the result is an empty path, which is
    // distinct from nullopt.
    if (find_non_finite_in(value, path)) return path;
    return std::nullopt;
}

}  // namespace zuv_json
