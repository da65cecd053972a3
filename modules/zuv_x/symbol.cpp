#include "zuv_x/symbol.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "zuv_base/fatal.hpp"

namespace zuv_x {

namespace {

std::size_t block_bytes(std::size_t capacity) {
    return capacity + 1;  // the characters and their NUL
}

}  // namespace

SharedText::Rep* SharedText::allocate(std::string_view bytes, bool interned, std::size_t capacity) {
    capacity = std::max(capacity, bytes.size());
    if (capacity > std::size_t{1} << 48) throw std::bad_alloc();
    ByteBudget* budget = interned ? nullptr : ByteBudget::current();
    std::size_t total = sizeof(Rep) + block_bytes(capacity);
    if (budget) budget->charge(total);
    void* block = std::malloc(total);
    if (!block) {
        if (budget) budget->refund(total);
        throw std::bad_alloc();
    }
    if (budget) budget->retain();
    Rep* rep = new (block) Rep{1, interned, 0, 0, bytes.size(), capacity, budget, nullptr};
    char* chars = reinterpret_cast<char*>(rep + 1);
    if (!bytes.empty()) std::memcpy(chars, bytes.data(), bytes.size());
    chars[bytes.size()] = '\0';
    return rep;
}

SharedText SharedText::from(std::string_view bytes) {
    SharedText text;
    if (!bytes.empty()) text.rep_ = allocate(bytes, false);
    return text;
}

SharedText SharedText::concat(std::string_view a, std::string_view b) {
    SharedText text;
    if (a.size() + b.size() == 0) return text;
    text.rep_ = allocate(a, false, a.size() + b.size());
    char* chars = text.chars();
    if (!b.empty()) std::memcpy(chars + a.size(), b.data(), b.size());
    text.rep_->size = a.size() + b.size();
    chars[text.rep_->size] = '\0';
    return text;
}

bool SharedText::append_in_place(std::string_view more) {
    if (!rep_) {
        if (!more.empty()) rep_ = allocate(more, false);
        return true;
    }
    if (rep_->interned || rep_->refs != 1) return false;
    if (more.empty()) return true;
    free_starts(rep_);  // the offsets end at the old size
    std::size_t size = rep_->size + more.size();
    if (size > rep_->capacity) {
        std::size_t capacity = std::max(size, rep_->capacity + rep_->capacity / 2 + 16);
        std::size_t grow = capacity - rep_->capacity;
        if (rep_->budget) rep_->budget->charge(grow);
        void* block = std::realloc(rep_, sizeof(Rep) + block_bytes(capacity));
        if (!block) {
            if (rep_->budget) rep_->budget->refund(grow);
            throw std::bad_alloc();
        }
        rep_ = static_cast<Rep*>(block);
        rep_->capacity = capacity;
    }
    char* chars = this->chars();
    std::memcpy(chars + rep_->size, more.data(), more.size());
    rep_->size = size;
    chars[size] = '\0';
    if (rep_->ascii == 1) {
        std::uint8_t any = 0;
        for (char c : more) any |= static_cast<std::uint8_t>(c);
        if (any >= 0x80) rep_->ascii = 2;
    }
    return true;
}

bool SharedText::is_ascii() const noexcept {
    if (!rep_) return true;
    if (rep_->ascii == 0) {
        const char* c = chars();
        std::uint8_t any = 0;
        for (std::size_t i = 0; i < rep_->size; ++i) any |= static_cast<std::uint8_t>(c[i]);
        rep_->ascii = any < 0x80 ? 1 : 2;
    }
    return rep_->ascii == 1;
}

SharedText& SharedText::operator=(const SharedText& other) {
    if (rep_ != other.rep_) {
        SharedText copy(other);
        std::swap(rep_, copy.rep_);
    }
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
    if (this != &other) {
        release();
        rep_ = other.rep_;
        other.rep_ = nullptr;
    }
    return *this;
}

std::uint32_t SharedText::use_count() const noexcept {
    if (!rep_) return 0;
    if (rep_->interned) return std::atomic_ref(rep_->refs).load(std::memory_order_relaxed);
    return rep_->refs;
}

void SharedText::retain_counted() {
    if (rep_->interned) {
        // Copies come from a live handle, so the entry cannot be on its way
        // out; only the overflow needs a check.
        std::atomic_ref refs(rep_->refs);
        if (refs.fetch_add(1, std::memory_order_relaxed) == UINT32_MAX)
            zuv_base::fatal("owner count of a shared text overflowed");
        return;
    }
    if (rep_->refs == UINT32_MAX) {
        // A wrapped count would free the text under its owners' feet.
        zuv_base::fatal("owner count of a shared text overflowed");
    }
    ++rep_->refs;
}

void SharedText::release_counted() noexcept {
    if (rep_->interned) {
        release_interned(rep_);
    } else if (--rep_->refs == 0) {
        free_starts(rep_);
        if (ByteBudget* budget = rep_->budget) {
            budget->refund(sizeof(Rep) + block_bytes(rep_->capacity));
            budget->release();
        }
        std::free(rep_);
    }
}

// The process-wide table of interned names. An entry's owner count lives in
// its text block: handles count atomically, and the count only falls to zero
// (freeing the entry) or rises from the table's side (an intern finding the
// entry) under the table's lock, so an entry found by an intern is never one
// being freed. Reads of a symbol's text take no lock: entries live in fixed
// chunks that never move.
class SymbolTable {
  public:
    static SymbolTable& get() {
        static SymbolTable* table = new SymbolTable();  // never destroyed
        return *table;
    }

    Symbol intern(std::string_view text, NameSet* holder) {
        if (text.empty()) return Symbol();
        std::lock_guard lock(mutex_);
        std::uint32_t id;
        if (auto it = ids_.find(text); it != ids_.end()) {
            id = it->second;
        } else {
            id = add(text);
        }
        SharedText& slot = slot_of(id);
        if (holder) {
            if (holder->ids_.insert(id).second) {
                try {
                    holder->texts_.push_back(slot);  // the copy counts
                } catch (...) {
                    holder->ids_.erase(id);
                    drop_if_unheld(id);
                    throw;
                }
            }
        } else if (!permanent_[id]) {
            permanent_[id] = true;
            // The table's own owner, which no handle gives back: the count
            // never falls to zero, so handles stop counting from here on.
            std::atomic_ref(slot.rep_->refs).fetch_add(1, std::memory_order_relaxed);
            std::atomic_ref(slot.rep_->permanent).store(1, std::memory_order_release);
        }
        return Symbol(id);
    }

    std::optional<Symbol> find(std::string_view text) {
        if (text.empty()) return Symbol();
        std::lock_guard lock(mutex_);
        if (auto it = ids_.find(text); it != ids_.end()) return Symbol(it->second);
        return std::nullopt;
    }

    std::size_t live_count() {
        std::lock_guard lock(mutex_);
        return ids_.size();
    }

    const SharedText& text(std::uint32_t id) const noexcept {
        SharedText* entries = chunks_[id / kChunkSize].load(std::memory_order_acquire);
        return entries[id % kChunkSize];
    }

    // The last handle but possibly one is going: drops the count, and when it
    // reaches zero removes the entry and frees its id and text.
    void release(SharedText::Rep* rep) noexcept {
        std::lock_guard lock(mutex_);
        if (std::atomic_ref(rep->refs).fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        auto it = ids_.find(std::string_view(reinterpret_cast<char*>(rep + 1), rep->size));
        if (it == ids_.end()) zuv_base::fatal("a released name is missing from the table");
        remove(it);
    }

  private:
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr std::size_t kMaxChunks = 1 << 16;

    SymbolTable() {
        for (auto& c : chunks_) c.store(nullptr, std::memory_order_relaxed);
        chunks_[0].store(new SharedText[kChunkSize], std::memory_order_relaxed);
        count_ = 1;  // id 0 is the empty name
        permanent_.push_back(false);
    }

    SharedText& slot_of(std::uint32_t id) {
        return chunks_[id / kChunkSize].load(std::memory_order_relaxed)[id % kChunkSize];
    }

    // A new entry with no owner yet; the caller adds the first at once.
    std::uint32_t add(std::string_view text) {
        std::uint32_t id;
        bool reused = !free_ids_.empty();
        if (reused) {
            id = free_ids_.back();
        } else {
            id = count_;
            std::size_t chunk = id / kChunkSize;
            if (chunk >= kMaxChunks) zuv_base::fatal("too many distinct names interned");
            if (!chunks_[chunk].load(std::memory_order_relaxed))
                chunks_[chunk].store(new SharedText[kChunkSize], std::memory_order_release);
            permanent_.reserve(id + 1);
        }
        ids_.reserve(ids_.size() + 1);
        SharedText::Rep* rep = SharedText::allocate(text, true);
        rep->refs = 0;
        // Nothing below throws.
        if (reused) {
            free_ids_.pop_back();
        } else {
            ++count_;
            permanent_.push_back(false);
        }
        slot_of(id).rep_ = rep;
        ids_.emplace(std::string_view(reinterpret_cast<char*>(rep + 1), rep->size), id);
        return id;
    }

    void drop_if_unheld(std::uint32_t id) noexcept {
        SharedText& slot = slot_of(id);
        if (std::atomic_ref(slot.rep_->refs).load(std::memory_order_acquire) != 0) return;
        remove(ids_.find(slot.view()));
    }

    void remove(std::unordered_map<std::string_view, std::uint32_t>::iterator it) noexcept {
        std::uint32_t id = it->second;
        ids_.erase(it);
        SharedText& slot = slot_of(id);
        SharedText::free_starts(slot.rep_);  // no handle is left to read them
        std::free(slot.rep_);
        slot.rep_ = nullptr;  // the slot never counted, so nothing to release
        try {
            free_ids_.push_back(id);
        } catch (...) {
            // Without room to remember it the id simply stays unused.
        }
    }

    std::mutex mutex_;
    std::unordered_map<std::string_view, std::uint32_t> ids_;
    std::uint32_t count_ = 0;              // ids ever handed out, the empty name included
    std::vector<std::uint32_t> free_ids_;  // ids of removed entries, for reuse
    std::vector<bool> permanent_;          // by id: the table itself holds the entry
    std::array<std::atomic<SharedText*>, kMaxChunks> chunks_;
};

void SharedText::release_interned(Rep* rep) noexcept {
    // Above one owner the count can drop without the lock: this handle is not
    // the last, so the entry stays.
    std::atomic_ref refs(rep->refs);
    std::uint32_t n = refs.load(std::memory_order_relaxed);
    while (n > 1)
        if (refs.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return;
    SymbolTable::get().release(rep);
}

namespace {
thread_local NameSet* current_names = nullptr;
}  // namespace

bool NameSet::holds(Symbol name) const {
    return ids_.count(name.id()) != 0;
}

NameCollector::NameCollector(NameSet& set) noexcept : outer_(current_names) {
    current_names = &set;
}

NameCollector::~NameCollector() {
    current_names = outer_;
}

Symbol Symbol::intern(std::string_view text) {
    return SymbolTable::get().intern(text, current_names);
}

Symbol Symbol::permanent(std::string_view text) {
    return SymbolTable::get().intern(text, nullptr);
}

std::size_t Symbol::live_count() {
    return SymbolTable::get().live_count();
}

std::optional<Symbol> Symbol::find(std::string_view text) {
    return SymbolTable::get().find(text);
}

const SharedText& Symbol::shared() const noexcept {
    return SymbolTable::get().text(id_);
}

std::string_view Symbol::text() const noexcept {
    return shared().view();
}

}  // namespace zuv_x
