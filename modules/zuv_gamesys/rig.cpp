/*
 * Maps the rig records to and from JSON. A record type has one field table, built on first use
 * inside an anonymous-namespace function, and its public read_json / write_json pair forwards to
 * that table, so both directions share the same keys. Nested values come back through the public
 * pairs: reading a Rig goes on to its clips, their tracks and keys, and to its poses and their
 * entries. RigShape differs in that its table is a tagged union working on the variant inside the
 * struct.
 */
#include "zuv_gamesys/rig.hpp"

#include "zuv_json/record.hpp"

namespace zuv_gamesys::rig {

namespace {

using zuv_json::Alternative;
using zuv_json::Record;

// A key must state its whole transform: the identity defaults in RigKey do not stand in for a
// translation, rotation or scale left out of the document.
const Record<RigKey>& rig_key_record() {
    // Being function-local, the table is initialized on the first call, once even with several
    // threads, and does not depend on the order in which other files' globals are set up.
    static const auto record = Record<RigKey>("`rig.clips[].tracks[].keys[]`")
                                   .field("time", &RigKey::time)
                                   .required()
                                   .field("translation", &RigKey::translation)
                                   .required()
                                   .field("rotation", &RigKey::rotation)
                                   .required()
                                   .field("scale", &RigKey::scale)
                                   .required();
    return record;
}

const Record<RigTrack>& rig_track_record() {
    // Required concerns presence alone. The times of the keys are not compared here, so ascending
    // order remains a duty of whoever produces the document.
    static const auto record = Record<RigTrack>("`rig.clips[].tracks[]`")
                                   .field("volume", &RigTrack::volume)
                                   .required()
                                   .field("keys", &RigTrack::keys)
                                   .required();
    return record;
}

// Nothing is required, unlike in a track: what the document leaves out keeps the RigClip default.
// A clip giving only the name "Walk" is read as 2 seconds long, looping, with no tracks.
const Record<RigClip>& rig_clip_record() {
    static const auto record = Record<RigClip>("`rig.clips[]`")
                                   .field("name", &RigClip::name)
                                   .field("length", &RigClip::length)
                                   .field("looping", &RigClip::looping)
                                   .field("tracks", &RigClip::tracks);
    return record;
}

// A pose entry is the pair [volume name, [ten numbers]], never an object.
const Record<RigPoseEntry>& rig_pose_entry_record() {
    // With tuple() the order of the field calls is the file format: volume is element 0 and
    // transform element 1. Swapping the two lines would make existing documents unreadable.
    static const auto record = Record<RigPoseEntry>("a tuple of size 2")
                                   .field("volume", &RigPoseEntry::volume)
                                   .field("transform", &RigPoseEntry::transform)
                                   .tuple();
    return record;
}

// A pose without a name or without its volumes is refused, although RigPose itself would default
// to an empty name and an empty list.
const Record<RigPose>& rig_pose_record() {
    static const auto record = Record<RigPose>("`rig.poses[]`")
                                   .field("name", &RigPose::name)
                                   .required()
                                   .field("volumes", &RigPose::volumes)
                                   .required();
    return record;
}

const Record<Rig>& rig_record() {
    // Leaving out empty values loses nothing, because a missing key reads back as the same empty
    // default. A default Rig is thus written with just enabled and preserve_volume.
    static const auto record = Record<Rig>("the `rig` component")
                                   .field("enabled", &Rig::enabled)
                                   .field("preserve_volume", &Rig::preserve_volume)
                                   .field("clips", &Rig::clips)
                                   .omit_empty()
                                   .field("autoplay", &Rig::autoplay)
                                   .omit_empty()
                                   .field("poses", &Rig::poses)
                                   .omit_empty();
    return record;
}

// Variant fields have no defaults in a document: each is required.
const zuv_json::Tagged<RigShape::Sphere, RigShape::Capsule, RigShape::Box>& rig_shape_union() {
    using S = RigShape;
    // The alternatives stand in the order of the template arguments, which is that of RigShape's
    // variant. A new shape has to be added to the variant, to both type lists and here. In a
    // document, "shape" holds the alternative's name and the other keys depend on it: "Capsule"
    // calls for radius and length, "Box" for size.
    static const zuv_json::Tagged<S::Sphere, S::Capsule, S::Box> shape(
        "shape", zuv_json::UnionPlace{"`rig_volume.shape`"},
        Alternative{"Sphere", Record<S::Sphere>().field("radius", &S::Sphere::radius).required()},
        Alternative{"Capsule", Record<S::Capsule>()
                                   .field("radius", &S::Capsule::radius)
                                   .required()
                                   .field("length", &S::Capsule::length)
                                   .required()},
        Alternative{"Box", Record<S::Box>().field("size", &S::Box::size).required()});
    return shape;
}

const Record<RigVolume>& rig_volume_record() {
    // The shape value is handled by RigShape's own read_json / write_json below, while the other
    // fields keep their RigVolume defaults when absent.
    static const auto record = Record<RigVolume>("the `rig_volume` component")
                                   .field("shape", &RigVolume::shape)
                                   .field("influence", &RigVolume::influence)
                                   .field("falloff", &RigVolume::falloff)
                                   .field("rest", &RigVolume::rest)
                                   .field("links", &RigVolume::links)
                                   .omit_empty();
    return record;
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, RigKey& out) {
    return rig_key_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const RigKey& value) {
    rig_key_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, RigTrack& out) {
    return rig_track_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const RigTrack& value) {
    rig_track_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, RigClip& out) {
    return rig_clip_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const RigClip& value) {
    rig_clip_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, RigPoseEntry& out) {
    return rig_pose_entry_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const RigPoseEntry& value) {
    rig_pose_entry_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, RigPose& out) {
    return rig_pose_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const RigPose& value) {
    rig_pose_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, Rig& out) {
    return rig_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const Rig& value) {
    rig_record().write(out, value);
}

// The table is typed on the alternatives, not on the wrapping struct, so the variant itself is
// handed over, here and in write_json.
zuv_base::Result<void> read_json(zuv_json::Reader& in, RigShape& out) {
    return rig_shape_union().read(in, out.value);
}
void write_json(zuv_json::Writer& out, const RigShape& value) {
    rig_shape_union().write(out, value.value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, RigVolume& out) {
    return rig_volume_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const RigVolume& value) {
    rig_volume_record().write(out, value);
}

}  // namespace zuv_gamesys::rig
