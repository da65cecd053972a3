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

SharedText::Rep* SharedText::allocate(std::string_view bytes, bool immortal, std::size_t capacity) {
    capacity = std::max(capacity, bytes.size());
    if (capacity > std::size_t{1} << 48) throw std::bad_alloc();
    ByteBudget* budget = immortal ? nullptr : ByteBudget::current();
    std::size_t total = sizeof(Rep) + block_bytes(capacity);
    if (budget) budget->charge(total);
    void* block = std::malloc(total);
    if (!block) {
        if (budget) budget->refund(total);
        throw std::bad_alloc();
    }
    if (budget) budget->retain();
    Rep* rep = new (block) Rep{1, immortal, 0, bytes.size(), capacity, budget};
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
    if (rep_->immortal || rep_->refs != 1) return false;
    if (more.empty()) return true;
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

void SharedText::retain() {
    if (!rep_ || rep_->immortal) return;
    if (rep_->refs == UINT32_MAX) {
        // A wrapped count would free the text under its owners' feet.
        zuv_base::fatal("owner count of a shared text overflowed");
    }
    ++rep_->refs;
}

void SharedText::release() noexcept {
    if (!rep_ || rep_->immortal) return;
    if (--rep_->refs == 0) {
        if (ByteBudget* budget = rep_->budget) {
            budget->refund(sizeof(Rep) + block_bytes(rep_->capacity));
            budget->release();
        }
        std::free(rep_);
    }
    rep_ = nullptr;
}

// The process-wide table of interned names. Entries are never removed, so the
// text of a symbol stays valid for the life of the process. Reads of a
// symbol's text take no lock: entries live in fixed chunks that never move.
class SymbolTable {
  public:
    static SymbolTable& get() {
        static SymbolTable* table = new SymbolTable();  // never destroyed
        return *table;
    }

    Symbol intern(std::string_view text) {
        if (text.empty()) return Symbol();
        std::lock_guard lock(mutex_);
        if (auto it = ids_.find(text); it != ids_.end()) return Symbol(it->second);
        std::uint32_t id = count_.load(std::memory_order_relaxed);
        std::size_t chunk = id / kChunkSize;
        if (chunk >= kMaxChunks) zuv_base::fatal("too many distinct names interned");
        SharedText* entries = chunks_[chunk].load(std::memory_order_relaxed);
        if (!entries) {
            entries = new SharedText[kChunkSize];
            chunks_[chunk].store(entries, std::memory_order_release);
        }
        SharedText& slot = entries[id % kChunkSize];
        slot.rep_ = SharedText::allocate(text, true);
        count_.store(id + 1, std::memory_order_release);
        ids_.emplace(slot.view(), id);
        return Symbol(id);
    }

    std::optional<Symbol> find(std::string_view text) {
        if (text.empty()) return Symbol();
        std::lock_guard lock(mutex_);
        if (auto it = ids_.find(text); it != ids_.end()) return Symbol(it->second);
        return std::nullopt;
    }

    const SharedText& text(std::uint32_t id) const noexcept {
        SharedText* entries = chunks_[id / kChunkSize].load(std::memory_order_acquire);
        return entries[id % kChunkSize];
    }

  private:
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr std::size_t kMaxChunks = 1 << 16;

    SymbolTable() {
        for (auto& c : chunks_) c.store(nullptr, std::memory_order_relaxed);
        chunks_[0].store(new SharedText[kChunkSize], std::memory_order_relaxed);
        count_.store(1, std::memory_order_relaxed);  // id 0 is the empty name
    }

    std::mutex mutex_;
    std::unordered_map<std::string_view, std::uint32_t> ids_;
    std::atomic<std::uint32_t> count_{0};
    std::array<std::atomic<SharedText*>, kMaxChunks> chunks_;
};

Symbol Symbol::intern(std::string_view text) {
    return SymbolTable::get().intern(text);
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
