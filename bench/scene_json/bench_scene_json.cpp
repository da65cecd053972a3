// Reading and writing a generated 10,000-entity scene document that holds
// every component kind, through SceneFile::parse and SceneFile::to_text;
// nlohmann-json parses (and dumps) the same text and simdjson parses it in
// the same run, and the ratio lines after the table divide our time by each
// reference's.

#include <malloc.h>

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#if ZUV_BENCH_SIMDJSON
#include "common/simdjson_reference.hpp"
#endif

#include "common/ratios.hpp"
#include "zuv_gamesys/scene_file.hpp"

namespace {

using namespace zuv_gamesys;
using zuv_gamesys::scene_file::EntityData;

// Generates one scene document in memory, writes it to text once, and has each benchmark work on
// that same text, so the times and byte rates can be set against each other. add_component fills
// one component field of an entity, scene_text assembles the entities and caches the result, and
// the benchmarks fetch it before their loops begin, which leaves generation untimed. The read
// benchmarks turn text into a document or tree, while the write benchmarks parse once up front and
// time just the output. main pairs the runs by name.
constexpr std::uint32_t kEntities = 10000;
// Distinct component kinds; entity i carries kind i % kKinds and, every
// third entity, kind (i + 7) % kKinds as well.
constexpr std::uint32_t kKinds = 19;

// Each kind sets a different field of the entity, so two calls with different kinds add up and do
// not overwrite each other. Kinds 0 to 17 have a case of their own; 18, the last below kKinds,
// takes the default.
void add_component(EntityData& e, std::uint32_t kind, std::uint32_t i) {
    const float f = static_cast<float>(i) * 0.37f;
    switch (kind) {
        case 0:
            e.camera = Camera{};
            break;
        case 1:
            e.interface = InterfaceAttachment{"ui/hud.xui"};
            break;
        case 2: {
            Model m;
            m.mesh = static_cast<BuiltinMesh>(i % 7);
            m.texture = "textures/crate_" + std::to_string(i % 17) + ".png";
            m.color = {0.76f, 0.66f, 1.0f, 1.0f};
            e.model = m;
            break;
        }
        case 3:
            e.sprite = Sprite{{f, 1.5f}, {1, 1, 1, 1}, "s.png", i % 2 == 0, false, true};
            break;
        case 4:
            e.particle_emitter = particles::ParticleEmitter{};
            break;
        case 5:
            e.fog_emitter = fog::FogEmitter{};
            break;
        case 6: {
            Light l;
            l.kind = static_cast<LightKind>(i % 3);
            l.range = f;
            e.light = l;
            break;
        }
        case 7:
            // The four fields cover an integer, a floating-point number, a vector and a string, so
            // one script exercises each of these value forms. For i = 7, speed is 7 and gain is
            // 1.75.
            e.script = Script{"scripts/enemy.x",
                              {{"speed", {std::int64_t{i}}},
                               {"gain", {0.25 * i}},
                               {"target", {FieldValue::Vector{1, 2, 3}}},
                               {"label", {std::string("wave")}}}};
            break;
        case 8:
            e.collider = physics::Collider{};
            break;
        case 9:
            e.rigid_body = physics::RigidBody{};
            break;
        case 10: {
            physics::PathFollow p;
            p.points = {{0, 0, 0}, {f, 1, 2}, {3, f, 1}};
            e.path = p;
            break;
        }
        case 11: {
            terrain::Terrain t;
            // The 64 heights are the 8 by 8 grid of this resolution, so the two numbers have to
            // change together.
            t.resolution = 8;
            t.heights.assign(64, 0.0f);
            for (std::size_t h = 0; h < t.heights.size(); ++h)
                t.heights[h] = static_cast<float>(h) * 0.1f;
            e.terrain = t;
            break;
        }
        case 12:
            e.audio = audio::AudioSource{"a/step.ogg"};
            break;
        case 13:
            e.post_volume = post::PostVolume{};
            break;
        case 14:
            e.diagram = bridge::Diagram{"logic/door.zdiagram"};
            break;
        case 15: {
            rig::Rig r;
            rig::RigClip clip;
            clip.tracks = {rig::RigTrack{"arm", {rig::RigKey{}, rig::RigKey{1.0f}}}};
            r.clips = {clip};
            e.rig = r;
            break;
        }
        case 16:
            e.rig_volume = rig::RigVolume{};
            break;
        case 17:
            e.shadow_caster = shadow::ShadowCaster{};
            break;
        default:
            e.shadow_settings = shadow::ShadowSettings{};
            break;
    }
}

// Built on the first call and kept for the life of the program, so later callers get a reference
// to the identical bytes. If writing the document fails, the text is empty.
const std::string& scene_text() {
    static const std::string text = [] {
        SceneFile doc;
        doc.entities.reserve(kEntities);
        for (std::uint32_t i = 0; i < kEntities; ++i) {
            EntityData e;
            e.id = i;
            e.name = "Entity " + std::to_string(i);
            if (i > 0 && i % 4 != 0) e.parent = i - 1 - (i % 3);
            const float f = static_cast<float>(i);
            e.transform.translation = {f * 0.25f - 100.0f, 1.5f, -f * 0.125f};
            e.transform.rotation = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
            add_component(e, i % kKinds, i);
            // Seven is not a multiple of 19, so the second kind always differs from the first:
            // entity 12 carries kinds 12 and 0. In all, 3,334 entities get a second component.
            if (i % 3 == 0) add_component(e, (i + 7) % kKinds, i);
            if (i % 5 == 0) e.tags = {"enemy", "wave" + std::to_string(i % 9)};
            if (i % 11 == 0) e.extra.values.insert("note", zuv_json::Value("from the editor"));
            doc.entities.push_back(std::move(e));
        }
        auto written = doc.to_text();
        return written ? *written : std::string{};
    }();
    return text;
}

void BM_SceneParse(benchmark::State& state) {
    const std::string& text = scene_text();
    // The parsed document is destroyed at the end of each pass, inside the loop, so freeing it is
    // part of the time, as it is for the tree in BM_NlohmannParse.
    for (auto _ : state) {
        auto doc = SceneFile::parse(text);
        if (!doc) state.SkipWithError(doc.error().text().c_str());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SceneParse)->Unit(benchmark::kMillisecond);

void BM_SceneWrite(benchmark::State& state) {
    const std::string& text = scene_text();
    // Parsed once outside the loop and checked there, because the loop dereferences doc without
    // looking at it again.
    const auto doc = SceneFile::parse(text);
    if (!doc) {
        state.SkipWithError(doc.error().text().c_str());
        return;
    }
    for (auto _ : state) {
        auto written = doc->to_text();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SceneWrite)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = scene_text();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
    const std::string& text = scene_text();
    const auto j = nlohmann::json::parse(text);
    for (auto _ : state) {
        // The argument asks for line breaks and an indent of two spaces instead of compact output.
        // The byte rate below still counts the scene text, not the dumped string, so it has the
        // same basis as BM_SceneWrite.
        auto dumped = j.dump(2);
        benchmark::DoNotOptimize(dumped);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

#if ZUV_BENCH_SIMDJSON
void BM_SimdjsonParse(benchmark::State& state) {
    zuv_bench::parse_with_simdjson(state, scene_text());
}
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    // Freed blocks stay with the allocator instead of going back to the
    // system, so neither side of a pair pays the page faults of fresh
    // buffers that the other is spared.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    // Set before any benchmark runs, so that it holds for all of them: free memory at the top of
    // the heap is kept until it exceeds 1 GiB.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return zuv_bench::run_with_ratios(
        argc, argv,
        {{"scene parse / nlohmann parse", "BM_SceneParse", "BM_NlohmannParse", ""},
         {"scene parse / simdjson parse", "BM_SceneParse", "BM_SimdjsonParse", ""},
         {"scene write / nlohmann dump", "BM_SceneWrite", "BM_NlohmannDump", ""}});
}
