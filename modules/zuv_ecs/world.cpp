#include "zuv_ecs/world.hpp"

#include <atomic>
#include <bit>

namespace zuv_ecs {

std::uint32_t detail::next_type_index() {
    // Atomic only because the first use of a type may come from any thread
    // that builds a world; the worlds themselves stay single-threaded.
    static std::atomic<std::uint32_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t detail::next_world_serial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Entity World::spawn() {
    ++live_count_;
    if (!free_.empty()) {
        const std::uint32_t slot = free_.back();
        free_.pop_back();
        set_alive(slot, true);
        return Entity{slot, generations_[slot]};
    }
    const auto slot = static_cast<std::uint32_t>(generations_.size());
    try {
        generations_.push_back(0);
        if (slot % 64 == 0) alive_.push_back(0);
    } catch (...) {
        if (generations_.size() > slot) generations_.pop_back();
        --live_count_;
        throw;
    }
    set_alive(slot, true);
    return Entity{slot, 0};
}

bool World::despawn(Entity e) {
    if (!is_alive(e)) return false;
    // Every storage is tested before any is touched, so a held guard stops
    // the deletion without leaving the entity half-removed.
    for (const auto& storage : storages_)
        if (storage) storage->borrow().check_exclusive();
    for (const auto& storage : storages_)
        if (storage) storage->remove(e.index, e.generation);
    set_alive(e.index, false);
    generations_[e.index] = generations_[e.index] + 1;  // u32: wraps to 0
    free_.push_back(e.index);
    --live_count_;
    return true;
}

std::vector<Entity> World::entities() const {
    std::vector<Entity> out;
    out.reserve(live_count_);
    for (std::uint32_t slot = 0; slot < generations_.size(); ++slot) {
        if (alive_bit(slot)) out.push_back(Entity{slot, generations_[slot]});
    }
    return out;
}

// The same end state as despawning every live entity in ascending index
// order, reached with one clear per storage and one pass over the slots.
void World::despawn_all() {
    for (const auto& storage : storages_)
        if (storage) storage->borrow().check_exclusive();
    for (const auto& storage : storages_)
        if (storage) storage->clear();
    free_.reserve(generations_.size());
    for (std::size_t word = 0; word < alive_.size(); ++word) {
        for (std::uint64_t bits = alive_[word]; bits != 0; bits &= bits - 1) {
            const auto slot = static_cast<std::uint32_t>(64 * word + std::countr_zero(bits));
            generations_[slot] = generations_[slot] + 1;  // u32: wraps to 0
            free_.push_back(slot);
        }
        alive_[word] = 0;
    }
    live_count_ = 0;
}

std::uint64_t World::component_writes() const {
    std::uint64_t sum = 0;
    for (const auto& storage : storages_)
        if (storage) sum += storage->borrow().writes();
    return sum;
}

void World::restore_resource(std::uint32_t index, std::unique_ptr<ResourceCellBase> cell) noexcept {
    if (index >= resources_.size()) resources_.resize(std::size_t{index} + 1);
    std::unique_ptr<ResourceCellBase>& slot = resources_[index];
    if (slot && slot->borrow().value() != 0) return;
    slot = std::move(cell);
}

}  // namespace zuv_ecs
