/*
 * Builds the starting content of new projects and writes a chosen template to disk.
 * create_from_template drives the work: it refuses a folder that holds anything, creates the
 * project, stores its settings, writes the template's script or diagram if it has one, and writes
 * the scene last. Scenes are assembled from small record builders and pass through scene_of, which
 * numbers the entities by position. An entity refers to its script or diagram by path, so the path
 * constants tie each written file to the scene that uses it. The functions at the end turn free
 * text into a class name and a class name into a starter script.
 */
#include "zuv_editor_core/templates.hpp"

#include <cmath>
#include <system_error>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "zuv_diagram/document.hpp"
#include "zuv_gamesys/editor/terrain_edit.hpp"

namespace zuv_editor {

// The names, icons and descriptions are parallel tables: entry i of each belongs to the same
// template. Index 2, for instance, is "3D Explorer" with the text about rolling hills, so a new
// template needs an entry at the same index in all three.
const std::array<std::string_view, kProjectTemplateCount> kTemplateNames{
    "3D Starter", "Empty 3D", "3D Explorer", "Diagram Starter", "2D Starter", "Empty 2D",
};
const std::array<std::string_view, kProjectTemplateCount> kTemplateIcons{
    "\u25C6", "\u25C7", "\u26F0", "\u25EB", "\u25A3", "\u25A1",
};
const std::array<std::string_view, kProjectTemplateCount> kTemplateDescriptions{
    "A camera, a sun and a spinning cube with an x script. The quickest way to start in 3D.",
    "A camera and a sun. Build everything yourself.",
    "Rolling hills and a camera you fly with WASD and the mouse (FreeCamera.x). Great for worlds "
    "and levels.",
    "A cube that rises and changes color, built with a Diagram using nodes and wires.",
    "A 2D camera, ground, and a player square that moves with the arrow keys.",
    "A 2D (orthographic) camera only.",
};

namespace {

using zuv_base::Quat;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_gamesys::EntityData;
using zuv_gamesys::SceneFile;

// Each path is used twice, once when create_from_template writes the file and once when a scene
// entity points at it. Sharing the constant keeps the two from drifting apart.
constexpr std::string_view kSpinnerPath = "scripts/spinner.x";
constexpr std::string_view kFreeCameraPath = "scripts/FreeCamera.x";
constexpr std::string_view kPlayerPath = "scripts/player.x";
constexpr std::string_view kLiftDiagramPath = "diagrams/lift.zdiagram";
// Shared by starter_model and the 2D player square; the floor of the diagram scene replaces it
// with its own color.
constexpr Vec4 kStarterColor{0.76f, 0.66f, 1.0f, 1.0f};
constexpr std::uint32_t kExplorerResolution = 129;

// Init stores the starting position and Update sets the position from it afresh each frame, so the
// bobbing can't add up to a drift. With Height 0.25 the object stays within 0.25 of its start.
constexpr std::string_view kSpinnerSource =
    "# Spins the object and bobs it up and down.\n"
    "TAKE Transform, Time, Math\n"
    "\n"
    "CREATE Spinner[\n"
    "    EDIT FLOAT Speed: 45.0\n"
    "    EDIT FLOAT Height: 0.25\n"
    "    VECTOR Start: VECTOR()\n"
    "\n"
    "    VOID CREATE Init()[\n"
    "        Start: Transform.Position\n"
    "    ]\n"
    "\n"
    "    VOID CREATE Update(FLOAT dt)[\n"
    "        Transform.Rotate(0, Speed * dt, 0)\n"
    "        FLOAT Y: Math.Sin(Time.Elapsed * 2.0) * Height\n"
    "        Transform.Position: Start + VECTOR(0, Y, 0)\n"
    "    ]\n"
    "]\n";

// Written with line feeds here; the file gets carriage return + line feed,
// as the script has always been shipped.
constexpr std::string_view kFreeCameraSource = R"(# FreeCamera: fly a camera around the scene.
#
# Attach to any object with a Camera (or anything else, really) and press Play.
#
#   Look      hold the right mouse button and move the mouse
#             (or use the arrow keys)
#   Move      W A S D
#   Up/Down   E / Q   (Space / Ctrl also work)
#   Faster    hold Shift
#   Speed     scroll the mouse wheel to change the base speed
#
# Movement eases in and out so the camera glides instead of snapping.
TAKE Transform, Input, Math

CREATE FreeCamera[
    EDIT FLOAT Speed: 5.0              # units per second
    EDIT FLOAT FastMultiplier: 3.0     # while Shift is held
    EDIT FLOAT MinSpeed: 0.5
    EDIT FLOAT MaxSpeed: 100.0
    EDIT FLOAT LookSensitivity: 0.15   # degrees per pixel of mouse movement
    EDIT FLOAT KeyLookSpeed: 90.0      # degrees per second with the arrow keys
    EDIT FLOAT Smoothing: 10.0         # higher = snappier, lower = floatier
    EDIT BOOL InvertY: FALSE

    FLOAT Yaw: 0.0                     # degrees around the world Y axis
    FLOAT Pitch: 0.0                   # degrees up (+) or down (-)
    VECTOR Velocity: VECTOR(0, 0, 0)

    VOID CREATE Init()[
        VECTOR F: Transform.Forward()
        Yaw: Math.Degrees(Math.Atan2(-F.X, -F.Z))
        Pitch: Math.Degrees(Math.Asin(Math.Clamp(F.Y, -1, 1)))
        DISPLAY["FreeCamera: right-drag to look, WASD to move, E/Q up/down, Shift faster, scroll for speed."]
    ]

    # Each frame: turn first, then move along the new facing.
    VOID CREATE Update(FLOAT dt)[
        Look(dt)
        Fly(dt)
    ]

    # Mouse look while the right button is held, arrow keys always.
    VOID CREATE Look(FLOAT dt)[
        IF (Input.Down("MouseRight"))[
            VECTOR M: Input.MouseDelta()
            FLOAT Vertical: M.Y
            IF (InvertY)[
                Vertical: -Vertical
            ]
            Yaw: Yaw - M.X * LookSensitivity
            Pitch: Pitch - Vertical * LookSensitivity
        ]
        Yaw: Yaw + Input.Axis("Right", "Left") * KeyLookSpeed * dt
        Pitch: Pitch + Input.Axis("Down", "Up") * KeyLookSpeed * dt

        # Stop just short of straight up/down so the view never flips.
        Pitch: Math.Clamp(Pitch, -89, 89)

        FLOAT Y: Math.Radians(Yaw)
        FLOAT P: Math.Radians(Pitch)
        VECTOR Dir: VECTOR(-Math.Sin(Y) * Math.Cos(P), Math.Sin(P), -Math.Cos(Y) * Math.Cos(P))
        Transform.LookAt(Transform.Position() + Dir)
    ]

    # Eased movement along the camera's own axes.
    VOID CREATE Fly(FLOAT dt)[
        FLOAT W: Input.Scroll()
        IF (W != 0)[
            Speed: Math.Clamp(Speed * Math.Pow(1.15, W), MinSpeed, MaxSpeed)
        ]

        FLOAT Forward: Input.Axis("S", "W")
        FLOAT Side: Input.Axis("A", "D")
        FLOAT Lift: Math.Clamp(Input.Axis("Q", "E") + Input.Axis("Ctrl", "Space"), -1, 1)

        VECTOR Wish: Transform.Forward() * Forward + Transform.Right() * Side + VECTOR(0, Lift, 0)
        FLOAT Length: Math.Sqrt(Wish.X * Wish.X + Wish.Y * Wish.Y + Wish.Z * Wish.Z)
        IF (Length > 1)[
            Wish: Wish / Length                # diagonals aren't faster
        ]

        FLOAT Current: Speed               # Shift may yet raise it
        IF (Input.Down("Shift"))[
            Current: Speed * FastMultiplier
        ]

        FLOAT Blend: 1 - Math.Pow(2.718281828, -Smoothing * dt)
        Velocity: Velocity + (Wish * Current - Velocity) * Blend
        Transform.Move(Velocity * dt)
    ]
]
)";

// Puts a carriage return before every line feed, so "a\nb" becomes "a\r\nb". The input must hold
// bare line feeds: text that already had "\r\n" would come out with two carriage returns.
std::string with_crlf(std::string_view text) {
    std::string out;
    // Leaves room for one extra byte per 16 characters. This is only an estimate to save
    // reallocations; the string still grows if the lines are shorter.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Hamilton product with the real part in w. The result turns by b first and then by a, so swapping
// the arguments generally gives a different rotation. With a = (0, 0, 0, 1) it returns b
// unchanged.
Quat multiply(Quat a, Quat b) {
    return {
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
    };
}

// A rotation quaternion holds the sine and cosine of half the angle, hence the 0.5. The result has
// unit length, and so does a product of such quaternions up to rounding.
Quat about_x(float radians) {
    return {std::sin(radians * 0.5f), 0.0f, 0.0f, std::cos(radians * 0.5f)};
}
Quat about_y(float radians) {
    return {0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f)};
}

// Sets the name and leaves everything else at its default. The id isn't chosen here, because
// scene_of assigns it.
EntityData named(std::string name) {
    EntityData e;
    e.name = std::move(name);
    return e;
}

// Records get ids 0..n-1 in the order they stand, which is what every
// template scene is read back with.
SceneFile scene_of(std::vector<EntityData> entities) {
    SceneFile scene;
    scene.version = zuv_gamesys::kSceneFileVersion;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        // Overwrites whatever id the record carried. A list of camera, sun and cube gets 0, 1 and
        // 2, so reordering a template's list changes its ids.
        entities[i].id = static_cast<std::uint32_t>(i);
    }
    scene.entities = std::move(entities);
    return scene;
}

// The translation is set before look_at because the aim is taken from that position. From (0, 2.4,
// 7) to (0, 0.6, 0) the view drops 1.8 over a distance of 7, about 14 degrees downward.
// explorer_scene later moves this camera and aims it again.
EntityData camera_3d() {
    EntityData e = named("Camera");
    zuv_scene::Transform t;
    t.translation = {0.0f, 2.4f, 7.0f};
    e.transform = t.look_at({0.0f, 0.6f, 0.0f}, {0.0f, 1.0f, 0.0f});
    e.camera = zuv_gamesys::Camera{
        .projection = {zuv_gamesys::Projection::Perspective{
            .fov_y = 50.0f, .near = 0.05f, .far = 500.0f}},
        .clear_color = {0.063f, 0.063f, 0.09f, 1.0f},
        .active = true,
    };
    return e;
}

// The near plane is negative, so the view volume reaches behind the camera as well as in front.
// From z = 10 it covers z from -90 to 110, which includes the sprites at z = 0.
EntityData camera_2d() {
    EntityData e = named("Camera");
    e.transform.translation = {0.0f, 0.0f, 10.0f};
    e.camera = zuv_gamesys::Camera{
        .projection = {zuv_gamesys::Projection::Orthographic{
            .height = 10.0f, .near = -100.0f, .far = 100.0f}},
        .clear_color = {0.063f, 0.063f, 0.09f, 1.0f},
        .active = true,
    };
    return e;
}

// The tilt of -0.9 radians is about 52 degrees and the turn of 0.6 about 34. Swapping the
// arguments of multiply would apply the turn first and point the light in another direction.
EntityData sun() {
    EntityData e = named("Sun");
    // Yaw about Y composed with a downward tilt about X, the tilt first.
    e.transform.rotation = multiply(about_y(0.6f), about_x(-0.9f));
    // Every value of the record is its default: the sun of every template.
    e.light = zuv_gamesys::Light{};
    return e;
}

// The common look of the cube, the lift and the floor. It returns a fresh value each time, so a
// caller can change its own copy, as the floor does with mesh and color.
zuv_gamesys::Model starter_model() {
    return zuv_gamesys::Model{
        .mesh = zuv_gamesys::BuiltinMesh::Cube,
        .mesh_asset = {},
        .animation = {},
        .animation_speed = 1.0f,
        .animation_loop = true,
        .animation_enabled = true,
        .color = kStarterColor,
        .texture = {},
        .fragment_shader = {},
        .unlit = false,
        .visible = true,
        .animation_clock = std::nullopt,
    };
}

zuv_gamesys::Script script_at(std::string_view path) {
    return zuv_gamesys::Script{.path = std::string(path), .values = {}};
}

// Builds a chain of three nodes, start, move and tint, and returns it as JSON. The positions only
// lay the nodes out from left to right; the order of execution comes from the two connections.
std::string lift_diagram_text() {
    using zuv_diagram::Node;
    using zuv_diagram::NodeKind;
    using zuv_gamedata::Value;
    zuv_diagram::Graph graph;
    graph.version = 0;
    // The wires below use the ids that add_node returns, not the 0 written into each record, so
    // these return values have to be kept.
    const std::uint32_t start = graph.add_node(Node{
        .id = 0, .kind = NodeKind::Tag::OnStart, .pos = {0.0f, 0.0f}, .inputs = {}, .target = {}});
    Node move{.id = 0,
              .kind = NodeKind::Tag::MoveOverTime,
              .pos = {320.0f, 0.0f},
              .inputs = {},
              .target = {}};
    move.inputs.emplace("destination", Value::vector3({0.0f, 2.5f, 0.0f}));
    move.inputs.emplace("duration", Value::floating(2.0));
    const std::uint32_t mover = graph.add_node(std::move(move));
    Node tint{.id = 0,
              .kind = NodeKind::Tag::SetTint,
              .pos = {640.0f, 80.0f},
              .inputs = {},
              .target = {}};
    tint.inputs.emplace("color", Value::color({0.4f, 0.95f, 0.6f, 1.0f}));
    const std::uint32_t tinter = graph.add_node(std::move(tint));
    graph.connect({start, "then"}, {mover, "exec"}, true);
    // The tint hangs on "completed" rather than on the start node, so the color changes when the
    // move has ended and not while it runs.
    graph.connect({mover, "completed"}, {tinter, "exec"}, true);
    return graph.write_json();
}

// A folder that exists must hold nothing at all, hidden files included.
zuv_base::Result<void> check_folder_empty(const std::filesystem::path& folder) {
    std::error_code ec;
    // A folder that doesn't exist yet is accepted, since Project::create is called with the same
    // path afterwards.
    if (!std::filesystem::exists(folder, ec)) return {};
    std::filesystem::directory_iterator it(folder, ec);
    // Reached when the path exists but can't be listed, for example because it names a regular
    // file. The path is added to the message, as the system's text alone doesn't say which folder
    // failed.
    if (ec) {
        return std::unexpected(
            zuv_base::Error(ec.message()).with_context("listing {}", folder.string()));
    }
    // Looking at the first entry is enough. The iterator skips "." and "..", so being different
    // from the end iterator means there is real content.
    if (it != std::filesystem::directory_iterator{}) {
        return zuv_base::fail("{} isn't empty. Pick a new folder name.", folder.string());
    }
    return {};
}

// Appends the first character's full upper-case form and the rest unchanged.
void append_capitalised(std::string& out, std::string_view word) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(word.data());
    const auto length = static_cast<std::int32_t>(word.size());
    std::int32_t end = 0;
    UChar32 c = 0;
    // Moves end past the first character, which may take one to four bytes. Everything from end
    // onward is the unchanged rest of the word.
    U8_NEXT(s, end, length, c);
    UChar in[2];
    std::int32_t in_length = 0;
    U16_APPEND_UNSAFE(in, in_length, c);
    // The upper-case form can be longer than the input: "ß" becomes "SS", so "ßa" gives "SSa".
    // That is why the conversion works on strings and not on a single code point.
    UChar upper[8];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t upper_length = u_strToUpper(upper, 8, in, in_length, "", &status);
    // Eight UTF-16 units need at most 24 bytes in UTF-8, so the result and its terminator fit.
    char utf8[32];
    std::int32_t utf8_length = 0;
    UErrorCode convert = U_ZERO_ERROR;
    if (U_SUCCESS(status)) {
        u_strToUTF8(utf8, sizeof utf8, &utf8_length, upper, upper_length, &convert);
    }
    if (U_SUCCESS(status) && U_SUCCESS(convert)) {
        out.append(utf8, static_cast<std::size_t>(utf8_length));
    } else {
        // If either conversion fails, the first character is kept as it was written, so a word
        // never loses its start.
        out.append(word.substr(0, static_cast<std::size_t>(end)));
    }
    out.append(word.substr(static_cast<std::size_t>(end)));
}

// U8_NEXT reports ill-formed bytes as a negative value, and these count as separators. Besides
// letters, the three number categories are accepted, so "²" belongs to a word while "_" and "-"
// end one.
bool alphanumeric(UChar32 c) {
    if (c < 0) return false;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const std::int8_t category = u_charType(c);
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
           category == U_OTHER_NUMBER;
}

}  // namespace

// Replaces the model and the script but keeps the name and transform. It only stores the script's
// path; the file itself must be written separately, as create_from_template does, and
// spinner_script supplies its text.
void fill_starter_cube(EntityData& cube) {
    cube.model = starter_model();
    cube.script = script_at(kSpinnerPath);
}

SceneFile starter_scene_3d() {
    EntityData cube = named("Cube");
    cube.transform.translation = {0.0f, 0.75f, 0.0f};
    cube.transform.scale = {1.2f, 1.2f, 1.2f};
    fill_starter_cube(cube);
    return scene_of({camera_3d(), sun(), std::move(cube)});
}

SceneFile explorer_scene() {
    EntityData terrain = named("Terrain");
    terrain.transform.translation = {0.0f, -0.5f, 0.0f};
    zuv_gamesys::terrain::Terrain field;
    field.size = 64.0f;
    field.resolution = kExplorerResolution;
    // Makes a flat field of 129 * 129 = 16641 heights before the hills are generated. size,
    // resolution and the number of heights have to agree, so change them together.
    field.heights.assign(std::size_t{kExplorerResolution} * kExplorerResolution, 0.0f);
    zuv_gamesys::terrain::generate_heights(field, 7, 7.0f, 0.55f, 0.0f, 0.0f);
    terrain.terrain = std::move(field);

    SceneFile scene = scene_of({camera_3d(), sun(), std::move(terrain)});
    // Relies on the camera standing first in the list above. The reference stays valid because no
    // entity is added or removed after this point.
    EntityData& camera = scene.entities.front();
    camera.transform.translation = {0.0f, 9.0f, 22.0f};
    // Aims again from the new position, since the rotation made in camera_3d fits the old one. The
    // view now drops 7 over 22, about 18 degrees.
    camera.transform = camera.transform.look_at({0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // The script's Init reads yaw and pitch from the current facing, so flying starts with the
    // view set here.
    camera.script = script_at(kFreeCameraPath);
    return scene;
}

// The lift refers to the diagram by the same path that create_from_template writes. Its movement
// and color change live in that file and not in the scene.
SceneFile diagram_starter_scene() {
    EntityData lift = named("Lift");
    lift.transform.translation = {0.0f, 0.5f, 0.0f};
    lift.model = starter_model();
    lift.diagram = zuv_gamesys::bridge::Diagram{.graph = std::string(kLiftDiagramPath)};

    EntityData floor = named("Floor");
    floor.transform.scale = {8.0f, 1.0f, 8.0f};
    floor.model = starter_model();
    floor.model->mesh = zuv_gamesys::BuiltinMesh::Plane;
    floor.model->color = {0.25f, 0.22f, 0.32f, 1.0f};
    return scene_of({camera_3d(), sun(), std::move(lift), std::move(floor)});
}

// Without the player the scene is the camera alone. With it, the ground is centered at -3 and 1
// high, so its top is at -2.5, and the player, centered at -2 and also 1 high, has its lower edge
// at -2.5 and rests on it.
SceneFile scene_2d(bool with_player) {
    std::vector<EntityData> entities;
    entities.push_back(camera_2d());
    if (with_player) {
        EntityData ground = named("Ground");
        ground.transform.translation = {0.0f, -3.0f, 0.0f};
        ground.sprite = zuv_gamesys::Sprite{.size = {16.0f, 1.0f},
                                            .color = {0.3f, 0.26f, 0.42f, 1.0f},
                                            .texture = {},
                                            .flip_x = false,
                                            .flip_y = false,
                                            .visible = true};
        EntityData player = named("Player");
        player.transform.translation = {0.0f, -2.0f, 0.0f};
        player.sprite = zuv_gamesys::Sprite{.size = {1.0f, 1.0f},
                                            .color = kStarterColor,
                                            .texture = {},
                                            .flip_x = false,
                                            .flip_y = false,
                                            .visible = true};
        player.script = script_at(kPlayerPath);
        entities.push_back(std::move(ground));
        entities.push_back(std::move(player));
    }
    return scene_of(std::move(entities));
}

// The steps run in a fixed order and the first error ends the call. The emptiness check must come
// before Project::create, which puts files into the folder.
zuv_base::Result<zuv_resource::Project> create_from_template(const std::filesystem::path& folder,
                                                             const NewProjectChoices& choices) {
    if (auto empty = check_folder_empty(folder); !empty) return std::unexpected(empty.error());
    auto created = zuv_resource::Project::create(folder, choices.name);
    if (!created) return std::unexpected(created.error());
    zuv_resource::Project project = std::move(*created);
    project.config.display.width = choices.window_width;
    project.config.display.height = choices.window_height;
    project.config.physics.enabled = choices.simulate_rigid_bodies;
    // The window size and physics choice exist only in memory until this call stores them.
    if (auto stored = project.save_config(); !stored) return std::unexpected(stored.error());

    const zuv_resource::ProjectResources& files = project.resources;
    auto write = [&](std::string_view path, std::string_view text) {
        return files.write_bytes(path, text);
    };
    SceneFile scene;
    // Starts out as success, so the two empty templates, which write no file of their own, pass
    // the check after the switch.
    zuv_base::Result<void> written;
    switch (choices.template_kind) {
        case ProjectTemplate::Starter3d:
            written = write(kSpinnerPath, kSpinnerSource);
            scene = starter_scene_3d();
            break;
        case ProjectTemplate::Empty3d:
            scene = scene_of({camera_3d(), sun()});
            break;
        case ProjectTemplate::Explorer3d:
            // The only template file that is converted to carriage return and line feed; the
            // others are written with the line ends they have in memory.
            written = write(kFreeCameraPath, with_crlf(kFreeCameraSource));
            scene = explorer_scene();
            break;
        case ProjectTemplate::DiagramStarter:
            written = write(kLiftDiagramPath, lift_diagram_text());
            scene = diagram_starter_scene();
            break;
        case ProjectTemplate::Starter2d:
            written = write(kPlayerPath, new_script_source("Player"));
            scene = scene_2d(true);
            break;
        case ProjectTemplate::Empty2d:
            scene = scene_2d(false);
            break;
    }
    // Checked before the scene is written, so the main scene isn't stored here with a reference to
    // a script or diagram that failed to be written.
    if (!written) return std::unexpected(written.error());
    auto text = scene.to_text();
    if (!text) return std::unexpected(text.error());
    // The path is the one in the project's own settings, so the scene lands where the project
    // expects its main scene.
    if (auto main = write(project.config.project.main_scene, *text); !main) {
        return std::unexpected(main.error());
    }
    return project;
}

// Joins the words of the text and capitalizes the first character of each, leaving the other
// letters alone: "my cool-script" gives "MyCoolScript" and "HTTP server" gives "HTTPServer".
// Anything that alphanumeric refuses separates words and is dropped.
std::string script_class_name(std::string_view text) {
    std::string name;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    // Byte offset of the open word, or -1 between words. close_word does nothing at -1, so several
    // separators in a row are harmless.
    std::int32_t word_start = -1;
    auto close_word = [&](std::int32_t end) {
        if (word_start >= 0 && end > word_start) {
            append_capitalised(name, text.substr(static_cast<std::size_t>(word_start),
                                                 static_cast<std::size_t>(end - word_start)));
        }
        word_start = -1;
    };
    while (i < length) {
        // Remembered before U8_NEXT moves i on. A word therefore begins at the first byte of its
        // first character and ends just before the separator.
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (alphanumeric(c)) {
            if (word_start < 0) word_start = start;
        } else {
            close_word(start);
        }
    }
    // A word that runs to the end of the text has no separator to close it. Without this call
    // "player" would lose its only word and come out as "Script".
    close_word(length);
    // Gives a usable name when no word was found or the name starts with an ASCII digit: "--"
    // becomes "Script" and "2d player" becomes "Script2dPlayer".
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) name.insert(0, "Script");
    return name;
}

// Puts the class name in three places: the heading comment, the CREATE line and the ready message.
// It is inserted as given, so free text should go through script_class_name first. A literal brace
// added to this text must be doubled, because fmt reads single ones as placeholders.
std::string new_script_source(std::string_view class_name) {
    return fmt::format(
        "# {0}: attach this script to an entity in the inspector.\n"
        "TAKE Transform, Input, Time\n"
        "\n"
        "CREATE {0}[\n"
        "    EDIT FLOAT Speed: 2.0\n"
        "\n"
        "    VOID CREATE Init()[\n"
        "        DISPLAY[\"{0} ready\"]\n"
        "    ]\n"
        "\n"
        "    VOID CREATE Update(FLOAT dt)[\n"
        "        # Move with the arrow keys.\n"
        "        FLOAT X: Input.Axis(\"Left\", \"Right\")\n"
        "        FLOAT Y: Input.Axis(\"Down\", \"Up\")\n"
        "        Transform.Move(X * Speed * dt, Y * Speed * dt, 0)\n"
        "    ]\n"
        "]\n",
        class_name);
}

// The view points at a constant that lives as long as the program, so callers may keep it. It is
// the same text the 3D starter template writes.
std::string_view spinner_script() {
    return kSpinnerSource;
}

}  // namespace zuv_editor
