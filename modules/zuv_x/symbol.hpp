#pragma once
// Interned names and shared texts of X.
//
// `SharedText` is an immutable UTF-8 text in one reference-counted block, so
// values, tables and the syntax tree can pass texts around without copying
// bytes. Its owner count is a plain counter: a text belongs to one thread.
// Interned texts are the exception: their count is atomic, because one name
// may be held by interpreters on several threads. A name the table keeps
// for the life of the process is not counted at all (nothing could free
// it): values holding a module's name are copied at every call into it.
//
// `Symbol` is a name interned in one process-wide table: two symbols are the
// same name exactly when their ids are equal, so lookups never compare
// strings. Every name in the syntax tree is a Symbol; `Symbol::shared()` gives
// its text as a SharedText for storing into values.
//
// A Symbol itself owns nothing. A table entry lives while something holds
// its text: the `NameSet` of the parse that interned it (kept by the
// program, its shared declarations and every interpreter that ran them), a
// value storing the text, or the table itself for names interned outside any
// parse (the host's and the built-ins' own names), which stay for the
// process. When the last holder lets go, the entry and its id are freed, so a
// process that parses scripts for hours keeps only the names still in use.

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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
    // changing nothing, when the text is shared or interned. `more` must not
    // point into this text.
    bool append_in_place(std::string_view more);
    // True when every byte is below 0x80, so byte positions are character
    // positions; worked out once per text.
    bool is_ascii() const noexcept;
    // The number of Unicode characters (a stray byte counts as one) and the
    // character at a position below it. An ASCII text answers from its
    // bytes; any other text keeps its characters' byte offsets, worked out
    // on first use and charged to its budget, so indexing it is O(1) after
    // that.
    std::size_t char_count() const;
    std::string_view char_at(std::size_t index) const;

    // True when both refer to the same storage (not merely equal bytes).
    bool same_record(const SharedText& other) const noexcept { return rep_ == other.rep_; }
    // Owners of this storage; 0 for the empty text. A name kept for the
    // process counts no owners past the moment it became one.
    std::uint32_t use_count() const noexcept;

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.rep_ == b.rep_ || a.view() == b.view();
    }
    friend bool operator==(const SharedText& a, std::string_view b) noexcept {
        return a.view() == b;
    }

  private:
    friend class SymbolTable;
    struct Rep {
        std::uint32_t refs;  // atomic for interned texts
        bool interned;
        mutable std::uint8_t ascii;  // 0 not yet known, 1 ASCII only, 2 not
        // 1 once the table keeps the interned name for the process; set once
        // under the table's lock, read without it (acquire, release).
        std::uint8_t permanent;
        std::size_t size;
        std::size_t capacity;  // bytes of room for characters, past the NUL excluded
        ByteBudget* budget;    // the budget that paid for the block, or null
        // Character count, then each character's byte offset and the size;
        // null until a non-ASCII text is first indexed.
        mutable std::uint32_t* starts;
    };
    // The offsets of `starts`, made if missing; null for texts past 4 GiB.
    const std::uint32_t* char_starts() const;
    static void free_starts(Rep* rep) noexcept;
    // A block with room for `capacity` characters holding `bytes`; texts that
    // are not interned are charged to the current byte budget.
    static Rep* allocate(std::string_view bytes, bool interned, std::size_t capacity = 0);
    char* chars() const noexcept { return reinterpret_cast<char*>(rep_ + 1); }
    // Whether copies of this text change its owner count.
    bool counted() const noexcept {
        return rep_ && !std::atomic_ref(rep_->permanent).load(std::memory_order_acquire);
    }
    void retain() {
        if (counted()) retain_counted();
    }
    void release() noexcept {
        if (counted()) release_counted();
        rep_ = nullptr;
    }
    void retain_counted();
    void release_counted() noexcept;
    static void release_interned(Rep* rep) noexcept;

    Rep* rep_ = nullptr;
};

// Shared texts as named by the tree's ownership rules.
namespace XShared {
inline SharedText text_from(std::string_view bytes) {
    return SharedText::from(bytes);
}
}  // namespace XShared

class Symbol;

// The names one parse interned, each kept in the table while the set lives.
class NameSet {
  public:
    NameSet() = default;
    NameSet(const NameSet&) = delete;
    NameSet& operator=(const NameSet&) = delete;

    std::size_t size() const noexcept { return texts_.size(); }
    bool holds(Symbol name) const;

  private:
    friend class SymbolTable;
    std::vector<SharedText> texts_;  // one handle per name, keeping its entry
    std::unordered_set<std::uint32_t> ids_;
};
using NameSetPtr = std::shared_ptr<const NameSet>;

// While one lives, names this thread interns are held by `set` (nested
// collectors hand the thread back to the outer one when they end).
class NameCollector {
  public:
    explicit NameCollector(NameSet& set) noexcept;
    ~NameCollector();
    NameCollector(const NameCollector&) = delete;
    NameCollector& operator=(const NameCollector&) = delete;

  private:
    NameSet* outer_;
};

class Symbol {
  public:
    // The empty name (id 0).
    constexpr Symbol() noexcept = default;

    // The symbol of these bytes, entering it into the table on first use.
    // Held by this thread's NameCollector when there is one, else kept for
    // the life of the process.
    static Symbol intern(std::string_view text);
    // Always kept for the life of the process, whatever collector is open:
    // for names stored in statics.
    static Symbol permanent(std::string_view text);
    // The symbol of these bytes if it is in the table; never adds one.
    // Handy for looking up names that come from run-time text; the result is
    // only meaningful while something holds the name (the interpreter that
    // is asked about it, say).
    static std::optional<Symbol> find(std::string_view text);
    // Entries in the table now, the empty name excluded.
    static std::size_t live_count();

    std::string_view text() const noexcept;
    // The text as a shared text; a copy holds the name in the table.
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
