#pragma once
// Interned names and shared texts of X.
//
// `SharedText` is an immutable UTF-8 text in one reference-counted block, so
// values, tables and the syntax tree can pass texts around without copying
// bytes. Its owner count is a plain counter: a text belongs to one thread.
// Interned texts are immortal: copying them touches no counter, which makes
// them safe to share between interpreters on any thread.
//
// `Symbol` is a name interned in one process-wide table: two symbols are the
// same name exactly when their ids are equal, so lookups never compare
// strings. Every name in the syntax tree is a Symbol; `Symbol::shared()` gives
// its text as an immortal SharedText for storing into values.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_x/budget.hpp"

namespace zuv_x {

class SharedText {
  public:
    // The empty text; holds no storage.
    SharedText() noexcept = default;
    // A new text with one owner holding a copy of the bytes.
    static SharedText from(std::string_view bytes);
    // A new text of `a` then `b`, allocated once at its final length.
    static SharedText concat(std::string_view a, std::string_view b);

    // Copying adds an owner; an owner count that would overflow is a fatal stop.
    SharedText(const SharedText& other) : rep_(other.rep_) { retain(); }
    SharedText(SharedText&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
    SharedText& operator=(const SharedText& other);
    SharedText& operator=(SharedText&& other) noexcept;
    ~SharedText() { release(); }

    std::string_view view() const noexcept {
        return rep_ ? std::string_view(chars(), rep_->size) : std::string_view();
    }
    // Always NUL-terminated (the NUL is not part of the text).
    const char* c_str() const noexcept { return rep_ ? chars() : ""; }
    std::size_t size() const noexcept { return rep_ ? rep_->size : 0; }
    bool empty() const noexcept { return size() == 0; }
    std::string str() const { return std::string(view()); }

    // Appends in place when this handle is the text's only owner (growing
    // its storage geometrically, so repeated appends take linear time); false,
    // changing nothing, when the text is shared or immortal. `more` must not
    // point into this text.
    bool append_in_place(std::string_view more);
    // True when every byte is below 0x80, so byte positions are character
    // positions; worked out once per text.
    bool is_ascii() const noexcept;

    // True when both refer to the same storage (not merely equal bytes).
    bool same_record(const SharedText& other) const noexcept { return rep_ == other.rep_; }
    // Owners of this storage; 0 for the empty text and for immortal texts.
    std::uint32_t use_count() const noexcept { return rep_ && !rep_->immortal ? rep_->refs : 0; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.rep_ == b.rep_ || a.view() == b.view();
    }
    friend bool operator==(const SharedText& a, std::string_view b) noexcept {
        return a.view() == b;
    }

  private:
    friend class SymbolTable;
    struct Rep {
        std::uint32_t refs;
        bool immortal;
        mutable std::uint8_t ascii;  // 0 not yet known, 1 ASCII only, 2 not
        std::size_t size;
        std::size_t capacity;  // bytes of room for characters, past the NUL excluded
        ByteBudget* budget;    // the budget that paid for the block, or null
    };
    // A block with room for `capacity` characters holding `bytes`; texts that
    // are not immortal are charged to the current byte budget.
    static Rep* allocate(std::string_view bytes, bool immortal, std::size_t capacity = 0);
    char* chars() const noexcept { return reinterpret_cast<char*>(rep_ + 1); }
    void retain();
    void release() noexcept;

    Rep* rep_ = nullptr;
};

// Shared texts as named by the tree's ownership rules.
namespace XShared {
inline SharedText text_from(std::string_view bytes) {
    return SharedText::from(bytes);
}
}  // namespace XShared

class Symbol {
  public:
    // The empty name (id 0).
    constexpr Symbol() noexcept = default;

    // The symbol of these bytes, entering it into the table on first use.
    static Symbol intern(std::string_view text);
    // The symbol of these bytes if it was ever interned; never adds one.
    // Handy for looking up names that come from run-time text.
    static std::optional<Symbol> find(std::string_view text);

    std::string_view text() const noexcept;
    // The text as an immortal shared text (copies cost no counter).
    const SharedText& shared() const noexcept;
    std::uint32_t id() const noexcept { return id_; }
    bool empty() const noexcept { return id_ == 0; }

    friend constexpr bool operator==(Symbol a, Symbol b) noexcept { return a.id_ == b.id_; }
    friend constexpr auto operator<=>(Symbol a, Symbol b) noexcept { return a.id_ <=> b.id_; }

  private:
    friend class SymbolTable;
    explicit constexpr Symbol(std::uint32_t id) noexcept : id_(id) {}
    std::uint32_t id_ = 0;
};

}  // namespace zuv_x

template <>
struct std::hash<zuv_x::Symbol> {
    std::size_t operator()(zuv_x::Symbol s) const noexcept {
        return std::hash<std::uint32_t>()(s.id());
    }
};
