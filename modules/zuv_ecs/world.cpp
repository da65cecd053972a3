#include "zuv_ecs/world.hpp"

namespace zuv_ecs {

Entity World::spawn() {
    ++live_count_;
    if (!free_.empty()) {
        std::uint32_t slot = free_.back();
        free_.pop_back();
        alive_[slot] = true;
        return Entity{slot, generations_[slot]};
    }
    auto slot = static_cast<std::uint32_t>(generations_.size());
    generations_.push_back(0);
    alive_.push_back(true);
    return Entity{slot, 0};
}

bool World::is_alive(Entity e) const {
    return e.index < generations_.size() && alive_[e.index] &&
           generations_[e.index] == e.generation;
}

bool World::despawn(Entity e) {
    if (!is_alive(e)) return false;
    // Every storage is tested before any is touched, so a held guard stops
    // the deletion without leaving the entity half-removed.
    for (const auto& [id, storage] : storages_) storage->borrow().check_exclusive();
    for (const auto& [id, storage] : storages_) storage->remove(e.index, e.generation);
    alive_[e.index] = false;
    generations_[e.index] = generations_[e.index] + 1;  // u32: wraps to 0
    free_.push_back(e.index);
    --live_count_;
    return true;
}

std::vector<Entity> World::entities() const {
    std::vector<Entity> out;
    out.reserve(live_count_);
    for (std::uint32_t slot = 0; slot < generations_.size(); ++slot) {
        if (alive_[slot]) out.push_back(Entity{slot, generations_[slot]});
    }
    return out;
}

void World::despawn_all() {
    for (Entity e : entities()) despawn(e);
}

}  // namespace zuv_ecs
