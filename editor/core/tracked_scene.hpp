#pragma once
// A scene document that counts its changes: every assignment and every
// edit() raises its revision, so an answer worked out from the document
// (whether the scene is unsaved, whether the world still matches it) can be
// kept until the revision moves. It reads as a SceneFile; it can be changed
// only through those two ways, so no change goes uncounted.

#include <cstdint>
#include <utility>

#include "zuv_gamesys/scene_file.hpp"

namespace zuv_editor {

class TrackedScene {
  public:
    TrackedScene() = default;
    TrackedScene(const TrackedScene&) = delete;
    TrackedScene& operator=(const TrackedScene& other) {
        document_ = other.document_;
        ++revision_;
        return *this;
    }
    TrackedScene& operator=(zuv_gamesys::SceneFile document) {
        document_ = std::move(document);
        ++revision_;
        return *this;
    }

    const zuv_gamesys::SceneFile& document() const { return document_; }
    operator const zuv_gamesys::SceneFile&() const { return document_; }
    // For a change in place; counted as a change whether or not one is made.
    zuv_gamesys::SceneFile& edit() {
        ++revision_;
        return document_;
    }
    // The document now, leaving an empty one in its place.
    zuv_gamesys::SceneFile take() {
        ++revision_;
        return std::exchange(document_, {});
    }
    // Rises with every change; equal revisions of one record mean the same
    // document.
    std::uint64_t revision() const { return revision_; }

    friend bool operator==(const TrackedScene& a, const TrackedScene& b) {
        return a.document_ == b.document_;
    }
    friend bool operator==(const TrackedScene& a, const zuv_gamesys::SceneFile& b) {
        return a.document_ == b;
    }

  private:
    zuv_gamesys::SceneFile document_;
    std::uint64_t revision_ = 0;
};

}  // namespace zuv_editor
