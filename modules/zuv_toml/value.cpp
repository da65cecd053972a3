/*
 * Implements lookup, insertion, ordering and equality for the in-memory TOML tree, and the
 * factories for its scalar values. Key lookups run through one linear scan of a table's entry
 * vector, whose order is the table's order. Adding, erasing or sorting entries can move them, so
 * references and pointers obtained earlier must not be used afterwards.
 */
#include "zuv_toml/value.hpp"

#include <algorithm>

namespace zuv_toml {
Array::Array(std::vector<Value> values) : items(std::move(values)) {}

const Value& Array::operator[](std::size_t i) const {
    return items[i];
}

Value& Array::push_back(Value value) {
    return items.emplace_back(std::move(value));
}

// Only the elements count: the form and the multiline hint may differ between equal arrays.
bool Array::operator==(const Array& other) const {
    return items == other.items;
}

const Entry* Table::find_entry(std::string_view key) const {
    for (const Entry& entry : entries_) {
        if (entry.key.text == key) return &entry;
    }
    return nullptr;
}

const Value* Table::find(std::string_view key) const {
    const Entry* entry = find_entry(key);
    return entry ? &entry->value : nullptr;
}

Value* Table::find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Table*>(this)->find(key));
}

Value& Table::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    return entries_.emplace_back(Entry{Key{std::move(key), std::nullopt}, std::move(value)}).value;
}

Value& Table::set_sorted(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    // The search needs entries already in order: with keys a and c, it stops at c and b goes in
    // before it. It also has to finish before `key` is moved from.
    auto it = std::upper_bound(
        entries_.begin(), entries_.end(), std::string_view(key),
        [](std::string_view k, const Entry& e) { return k < std::string_view(e.key.text); });
    return entries_.insert(it, Entry{Key{std::move(key), std::nullopt}, std::move(value)})->value;
}

bool Table::erase(std::string_view key) {
    const Entry* entry = find_entry(key);
    if (!entry) return false;
    // The entry's address lies inside the vector, so its distance from data() is its index.
    entries_.erase(entries_.begin() + (entry - entries_.data()));
    return true;
}

void Table::sort() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return std::string_view(a.key.text) < std::string_view(b.key.text);
    });
}

namespace {
// Recurses through sort_all for tables; array items keep their own order.
void sort_value(Value& value) {
    if (Table* table = value.table_if()) {
        table->sort_all();
    } else if (Array* array = value.array_if()) {
        for (Value& item : array->items) sort_value(item);
    }
}
}  // namespace

void Table::sort_all() {
    sort();
    for (Entry& entry : entries_) sort_value(entry.value);
}

bool Table::sorted() const {
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        // Strict, so a repeated key counts as unsorted.
        if (!(std::string_view(entries_[i - 1].key.text) <
              std::string_view(entries_[i].key.text))) {
            return false;
        }
    }
    return true;
}

// Compares entries pairwise, so the same keys in another order make tables unequal.
bool Table::operator==(const Table& other) const {
    return entries_ == other.entries_;
}

Value Value::of_string(std::string text) {
    Value v;
    v.data_ = std::move(text);
    return v;
}

Value Value::of_float(double value) {
    return Value(Float{format_float(value), value});
}

Value Value::of_float32(float value) {
    // The value is what the written text reads as, so that the tree means
    // the same before and after a round through text.
    std::string text = format_float32(value);
    // If the text doesn't parse, the plainly widened float stands in.
    double read_back = detail::parse_float_text(text).value_or(static_cast<double>(value));
    return Value(Float{std::move(text), read_back});
}

Value Value::of_bool(bool value) {
    Value v;
    v.data_ = value;
    return v;
}

const Value* Value::find(std::string_view key) const {
    const Table* table = table_if();
    return table ? table->find(key) : nullptr;
}

}  // namespace zuv_toml
