#include "zuv_x/symbol.hpp"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "zuv_base/fatal.hpp"

namespace zuv_x {

SharedText::Rep* SharedText::allocate(std::string_view bytes, bool immortal) {
    void* block = ::operator new(sizeof(Rep) + bytes.size() + 1);
    Rep* rep = new (block) Rep{1, immortal, bytes.size()};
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
    if (--rep_->refs == 0) ::operator delete(rep_);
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
