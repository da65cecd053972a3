/*
 * Sets up everything a sound test needs and cleans it up again. ProjectFolder makes a directory on
 * disk and deletes it when destroyed; AudioWorld owns one and gives its files to the world as
 * Resources. The FakeDevice is shared between the test and the backend inside Audio, so a test can
 * pull buffers and read its flags. A test adds sources, pushes commands and calls run() for one
 * frame, then looks at PlayingSounds, the mixer or the Console.
 */
#pragma once
// Shared fixtures of the audio tests: a project folder holding the tone
// fixture, and an App with the resources update_audio reads.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fake_backend.hpp"
#include "zuv_audio/audio.hpp"
#include "zuv_audio/game_sounds.hpp"
#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_gamesys/audio.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_audio::testing {

// A temporary project with "sounds/tone.wav" (0.1 s of 440 Hz, 44.1 kHz).
class ProjectFolder {
  public:
    ProjectFolder() {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter
        // separates folders made within one process.
        root_ = std::filesystem::temp_directory_path() /
                ("zuv_audio_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(root_ / "sounds");
        std::filesystem::copy_file(std::string(ZUV_TEST_DATA_DIR) + "/stereo_pcm16.wav",
                                   root_ / "sounds/tone.wav");
    }
    ~ProjectFolder() { std::filesystem::remove_all(root_); }
    // A copy would delete the same directory a second time, possibly while the other object still
    // uses it.
    ProjectFolder(const ProjectFolder&) = delete;
    ProjectFolder& operator=(const ProjectFolder&) = delete;

    void write(const std::string& path, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the bytes are on disk when
        // write returns. The parent directory must exist already; only "sounds" is made.
        std::ofstream(root_ / path, std::ios::binary) << text;
    }
    zuv_resource::ProjectResources files() const { return zuv_resource::ProjectResources(root_); }
    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
};

// An App holding what update_audio reads, with an Audio on a fake device.
struct AudioWorld {
    // Declared before app so that it is destroyed after it: the folder outlives the world and the
    // Audio in it.
    ProjectFolder project;
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    zuv_core::App app;

    explicit AudioWorld(bool with_device = true, NullOutputPace pace = {480, 20.0}) {
        // The backend looks at config when it opens the device, so an empty one makes that open
        // fail and the null output take over.
        if (!with_device) device->config.reset();
        app.world.insert_resource(zuv_core::Time{});
        app.world.insert_resource(zuv_core::Console{});
        app.world.insert_resource(zuv_resource::Resources{project.files()});
        app.world.insert_resource(zuv_gamesys::SoundCommands{});
        app.world.insert_resource(zuv_gamesys::PlayingSounds{});
        app.world.insert_resource(Audio(true, std::make_shared<FakeBackend>(device), pace));
    }

    zuv_ecs::World& world() { return app.world; }
    Audio& audio() { return *app.world.get_resource_mut<Audio>(); }

    zuv_ecs::Entity source(zuv_gamesys::audio::AudioSource s, zuv_base::Vec3 at = {}) {
        zuv_scene::Transform t;
        t.translation = at;
        const zuv_ecs::Entity e = zuv_scene::spawn_named(app.world, "speaker", t);
        app.world.insert(e, std::move(s));
        return e;
    }
    // Only queues the command; it takes effect at the next run().
    void push(zuv_gamesys::SoundCommand command) {
        app.world.get_resource_mut<zuv_gamesys::SoundCommands>()->push(std::move(command));
    }
    void run() { update_audio(app); }
    // Shows the state as the last run() left it, not what the mixer has done since.
    bool playing(zuv_ecs::Entity e) {
        return app.world.get_resource<zuv_gamesys::PlayingSounds>()->entities.contains(e);
    }
    // Counts one-shots and previews too, so it can be larger than the number of playing sources.
    std::size_t voices() { return audio().mixer().lock()->voices.size(); }
};

inline zuv_gamesys::audio::AudioSource tone(bool play_on_start = false, bool looping = false) {
    zuv_gamesys::audio::AudioSource s;
    s.clip = "sounds/tone.wav";
    s.play_on_start = play_on_start;
    s.looping = looping;
    return s;
}

}  // namespace zuv_audio::testing
