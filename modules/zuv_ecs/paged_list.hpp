#pragma once
// PagedList<T>: the values of a sparse set, in pages of a fixed number of
// values that never move once made. Growing adds a page and copies
// nothing, so a long run of inserts writes each value once. Pages are
// made in blocks that double with the list, up to 64 pages side by side:
// a small list's first blocks (at most 16 KiB a page) come from the heap,
// where a world made after another finds memory already in place, and a
// long list lies in long stretches that a walk reads in order.
//
// A value's place is its page and its slot in the page; the number per
// page is a power of two, so finding it is a shift, a mask and one load
// of a page pointer that stays cached.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace zuv_ecs::detail {

template <typename T>
class PagedList {
  public:
    static constexpr std::size_t kPerPage =
        std::bit_floor(std::max<std::size_t>(1, 16 * 1024 / sizeof(T)));

    PagedList() = default;
    PagedList(const PagedList&) = delete;
    PagedList& operator=(const PagedList&) = delete;
    PagedList(PagedList&& other) noexcept
        : pages_(std::move(other.pages_)),
          blocks_(std::move(other.blocks_)),
          size_(std::exchange(other.size_, 0)) {}
    PagedList& operator=(PagedList&& other) noexcept {
        if (this != &other) {
            release();
            pages_ = std::move(other.pages_);
            blocks_ = std::move(other.blocks_);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ~PagedList() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return pages_[i / kPerPage][i % kPerPage]; }
    const T& operator[](std::size_t i) const { return pages_[i / kPerPage][i % kPerPage]; }
    T& back() { return (*this)[size_ - 1]; }
    // The page table: value i is pages()[i / kPerPage][i % kPerPage]. It
    // changes only when a page is added.
    T* const* pages() const { return pages_.data(); }

    // Nothing changes when the value's move or a new page throws.
    void push_back(T&& value) {
        if (size_ == pages_.size() * kPerPage) [[unlikely]]
            add_page();
        std::construct_at(pages_[size_ / kPerPage] + size_ % kPerPage, std::move(value));
        ++size_;
    }
    void pop_back() {
        --size_;
        std::destroy_at(&(*this)[size_]);
    }
    // Drops every value and keeps the pages.
    void clear() {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (std::size_t i = 0; i < size_; ++i) std::destroy_at(&(*this)[i]);
        size_ = 0;
    }

    // The values in order, read-only: indexable and walkable like a span,
    // without being one (the pages are apart).
    class Values {
      public:
        class Iterator {
          public:
            using value_type = T;
            using difference_type = std::ptrdiff_t;
            Iterator() = default;
            Iterator(const PagedList* list, std::size_t i) : list_(list), i_(i) {}
            const T& operator*() const { return (*list_)[i_]; }
            const T* operator->() const { return &(*list_)[i_]; }
            Iterator& operator++() {
                ++i_;
                return *this;
            }
            Iterator operator++(int) {
                Iterator copy = *this;
                ++i_;
                return copy;
            }
            bool operator==(const Iterator& other) const { return i_ == other.i_; }

          private:
            const PagedList* list_ = nullptr;
            std::size_t i_ = 0;
        };

        explicit Values(const PagedList& list) : list_(&list) {}
        std::size_t size() const { return list_->size(); }
        bool empty() const { return list_->empty(); }
        const T& operator[](std::size_t i) const { return (*list_)[i]; }
        Iterator begin() const { return {list_, 0}; }
        Iterator end() const { return {list_, list_->size()}; }

      private:
        const PagedList* list_;
    };

  private:
    // A block of pages made at once, and how many of them are handed out.
    struct Block {
        T* first;
        std::size_t pages;
        std::size_t used;
    };

    [[gnu::noinline]] void add_page() {
        // Room for the pointers first, so a block is never made and then lost.
        if (pages_.size() == pages_.capacity())
            pages_.reserve(std::max<std::size_t>(8, 2 * pages_.size()));
        if (blocks_.empty() || blocks_.back().used == blocks_.back().pages) {
            if (blocks_.size() == blocks_.capacity())
                blocks_.reserve(std::max<std::size_t>(4, 2 * blocks_.size()));
            const std::size_t count = std::clamp<std::size_t>(pages_.size(), 1, 64);
            blocks_.push_back({std::allocator<T>().allocate(count * kPerPage), count, 0});
        }
        Block& block = blocks_.back();
        pages_.push_back(block.first + block.used * kPerPage);
        ++block.used;
    }
    void release() noexcept {
        clear();
        for (const Block& block : blocks_)
            std::allocator<T>().deallocate(block.first, block.pages * kPerPage);
        blocks_.clear();
        pages_.clear();
    }

    std::vector<T*> pages_;
    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

}  // namespace zuv_ecs::detail
