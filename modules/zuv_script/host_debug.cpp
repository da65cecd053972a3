// The Debug, Interface and Cinematic host modules: each queues work for, or
// reads the state of, a resource another module owns.

#include "zuv_script/host_debug.hpp"

#include <chrono>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "zuv_core/time.hpp"
#include "zuv_gamesys/events.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_script/host_cinematic.hpp"
#include "zuv_script/host_interface.hpp"

namespace zuv_script {

namespace {

using zuv_x::Kind;

// Ends interface_call and cinematic_call when no name they compare with matches. Those two are
// also the fallbacks of their modules, so a misspelt member comes back to the script as this
// error, with the name it used.
HostResult unknown_member(const ModuleCall& call) {
    return host_error(fmt::format("unknown member `{}`", call.function));
}

// ---- Debug ----------------------------------------------------------------------

HostResult debug_clock(ModuleCall&) {
    // Set on the first call and kept for the life of the program, so the first answer is close to
    // 0 and later ones count from that call, not from program start. Only differences between two
    // answers are useful for timing. A steady clock never runs backwards, so such a difference is
    // never negative.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return XValue::number(std::chrono::duration<double>(elapsed).count());
}

// The optional colour and duration after the geometry arguments. The
// colour's alpha is always 1; DebugLine keeps only red, green and blue.
struct LineStyle {
    // The values used when the script gives no style. A duration of 0 makes the line's expiry
    // equal to the time of the call.
    Vec4 color{1.0f, 0.9f, 0.2f, 1.0f};
    double duration = 0.0;
};

// Never fails: an argument that is absent or of another kind leaves its default in place. The two
// places are fixed, the colour at `first` and the duration right after it. Line(a, b, 5) therefore
// has a number where the colour belongs and nothing after it, so the 5 is ignored and the duration
// stays 0.
LineStyle read_style(const ModuleCall& call, std::size_t first) {
    LineStyle style;
    if (const XValue* c = call.arg(first); c && c->kind() == Kind::Vector) {
        const zuv_x::Vec3& v = c->as_vector();
        style.color =
            Vec4{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z), 1.0f};
    }
    if (const XValue* d = call.arg(first + 1); d && d->is_number())
        style.duration = d->number_value();
    return style;
}

// Game time from the Time resource, not the clock behind debug_clock. Line expiry times are on
// this scale, so the two must not be mixed.
double elapsed(const World& world) {
    return world.resource<zuv_core::Time>()->elapsed;
}

// The common end of Line, Ray and Sphere. Callers read their geometry first, so a bad argument is
// reported even while debug drawing is off, and nothing is queued unless all the geometry was
// readable.
HostResult add_lines(World& world, const std::vector<std::pair<Vec3, Vec3>>& segments,
                     const LineStyle& style, double now) {
    auto draw = world.get_resource_mut<zuv_gamesys::DebugDraw>();
    if (!draw) return host_error("debug drawing is off");
    // Every segment of one call gets the same expiry, so a sphere disappears as a whole. With
    // `now` at 12.5 and a duration of 2, each line carries 14.5.
    for (const auto& [from, to] : segments)
        draw->lines.push_back(zuv_gamesys::DebugLine{
            from, to, Vec3{style.color.x, style.color.y, style.color.z}, now + style.duration});
    return XValue::null();
}

HostResult debug_line(ModuleCall& call) {
    const double now = elapsed(call.world());
    auto from = read_vector_arg(call.arg(0), "from");
    if (!from) return std::unexpected(std::move(from.error()));
    auto to = read_vector_arg(call.arg(1), "to");
    if (!to) return std::unexpected(std::move(to.error()));
    return add_lines(call.world(), {{*from, *to}}, read_style(call, 2), now);
}

// The direction is used as it is, without normalising, so its length is the length of the line.
// Origin (1, 0, 0) with direction (0, 5, 0) draws to (1, 5, 0), and a zero direction gives a line
// with no length.
HostResult debug_ray(ModuleCall& call) {
    const double now = elapsed(call.world());
    auto origin = read_vector_arg(call.arg(0), "the origin");
    if (!origin) return std::unexpected(std::move(origin.error()));
    auto direction = read_vector_arg(call.arg(1), "the direction");
    if (!direction) return std::unexpected(std::move(direction.error()));
    return add_lines(call.world(), {{*origin, *origin + *direction}}, read_style(call, 2), now);
}

// Builds the sphere from three circles around the center, one in each coordinate plane, and hands
// all the segments to add_lines in one batch.
HostResult debug_sphere(ModuleCall& call) {
    const double now = elapsed(call.world());
    auto center = read_vector_arg(call.arg(0), "the center");
    if (!center) return std::unexpected(std::move(center.error()));
    auto radius = read_optional_number(call.arg(1), "the radius");
    if (!radius) return std::unexpected(std::move(radius.error()));
    // Steps of 15 degrees, so one sphere costs 3 * 24 = 72 lines.
    constexpr int kSegments = 24;
    // Each pair holds two perpendicular unit vectors that span one plane: XY, then YZ, then ZX.
    // They must stay perpendicular and of length 1, or the circles turn into ellipses.
    const Vec3 axes[3][2] = {
        {{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}}};
    auto point = [&](const Vec3(&pair)[2], int i) {
        // Evaluated from left to right in float, so dividing by the integer kSegments loses
        // nothing. For i = 6 theta is a quarter turn and the point is the center plus pair[1]
        // times the radius. For i = 24 it is a full turn, which closes the circle up to rounding.
        const float theta = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / kSegments;
        return *center + (pair[0] * std::cos(theta) + pair[1] * std::sin(theta)) * *radius;
    };
    std::vector<std::pair<Vec3, Vec3>> segments;
    segments.reserve(3 * kSegments);
    for (const auto& pair : axes) {
        for (int i = 0; i < kSegments; ++i)
            segments.emplace_back(point(pair, i), point(pair, i + 1));
    }
    return add_lines(call.world(), segments, read_style(call, 2), now);
}

constexpr ModuleFunction kDebugFunctions[] = {
    // clang-format off
    {"Clock", debug_clock, "()", "NUMBER", Acts::None, "seconds of a steady clock, for timing script code"},
    {"Line", debug_line, "(VECTOR from, VECTOR to[, VECTOR color[, NUMBER seconds]])", "NULL", Acts::None, "draws a line in the world"},
    {"Ray", debug_ray, "(VECTOR origin, VECTOR direction[, VECTOR color[, NUMBER seconds]])", "NULL", Acts::None, "draws a line from a point along a direction"},
    {"Sphere", debug_sphere, "(VECTOR center, NUMBER radius[, VECTOR color[, NUMBER seconds]])", "NULL", Acts::None, "draws a wire sphere"},
    // clang-format on
};

// ---- Interface ------------------------------------------------------------------

// Every function, known or not, first needs the element id, then the
// request resource.
HostResult interface_call(ModuleCall& call) {
    const XValue* id = call.arg(0);
    if (!id || id->kind() != Kind::String)
        return host_error(fmt::format("{}(\"element-id\", ...)", call.function));
    const std::string element(id->as_text());
    auto requests = call.world().get_resource_mut<zuv_gamesys::InterfaceRequests>();
    if (!requests) return host_error("interfaces are off");
    // Appends instead of replacing: two SetText calls on one element leave two entries in call
    // order, and the first change to an element creates its list.
    auto change = [&](std::string property, std::string value) {
        requests->changes[element].push_back(
            zuv_gamesys::InterfacePropertyChange{std::move(property), std::move(value)});
    };
    const std::string_view f = call.function;
    if (f == "Show" || f == "Hide") {
        // One flag per element, true for Show and false for Hide, so the last call before the
        // requests are read wins.
        requests->visibility[element] = f == "Show";
    } else if (f == "SetText") {
        // Without a second argument the text becomes empty; this is not an error. The test also
        // keeps args[1] in range.
        change("text", call.arg(1) ? value_to_text(call.args[1]) : std::string());
    } else if (f == "SetColor" || f == "SetBackground") {
        // Skipping one argument is valid because the id check above proved that there is at least
        // one. A colour that can't be read returns here, before anything is queued.
        auto color = read_color_args(call.args.subspan(1));
        if (!color) return std::unexpected(std::move(color.error()));
        change(f == "SetColor" ? "color" : "background", interface_color_text(*color));
    } else {
        return unknown_member(call);
    }
    return XValue::null();
}

// ---- Cinematic ------------------------------------------------------------------

HostResult cinematic_call(ModuleCall& call) {
    auto cinematics = call.world().get_resource_mut<zuv_gamesys::CinematicRequests>();
    if (!cinematics) return host_error("cinematics are off");
    using zuv_gamesys::CinematicRequest;
    const std::string_view f = call.function;
    if (f == "Play") {
        // Only Play depends on this flag. Stop, Skip and the queries work without it, and
        // Available lets a script ask first.
        if (!cinematics->available)
            return host_error("install the Cinematics Circuit (Project \u2192 Circuit Manager)");
        const XValue* name = call.arg(0);
        if (!name || name->kind() != Kind::String) return host_error("Play(\"CinematicName\")");
        // An own copy, because the name is used twice: the request takes a copy and `playing` then
        // takes the string itself. The move has to stay last.
        std::string text(name->as_text());
        cinematics->requests.push_back(CinematicRequest{CinematicRequest::Play{text}});
        // Answered at once, before the cinematics runtime starts it.
        cinematics->playing = std::move(text);
        return XValue::null();
    }
    if (f == "Stop") {
        // `playing` is left alone here and in Skip, so Playing and Current go on answering from
        // the old state until the owner of the resource updates it.
        cinematics->requests.push_back(CinematicRequest{CinematicRequest::Stop{}});
        return XValue::null();
    }
    if (f == "Skip") {
        cinematics->requests.push_back(CinematicRequest{CinematicRequest::Skip{}});
        return XValue::null();
    }
    if (f == "Playing") return XValue::boolean(cinematics->playing.has_value());
    if (f == "Current")
        return cinematics->playing ? XValue::string(std::string_view(*cinematics->playing))
                                   : XValue::null();
    if (f == "Shot") return XValue::integer(static_cast<std::int64_t>(cinematics->shot));
    if (f == "Time") return number_value(cinematics->elapsed);
    if (f == "Available") return XValue::boolean(cinematics->available);
    return unknown_member(call);
}

// The reader answers each name itself; the lists give the reference the
// signatures, and the fallback keeps answering the names they lack.
// clang-format off
constexpr ModuleFunction kInterfaceFunctions[] = {
    {"Show", interface_call, "(STRING element)", "NULL", Acts::None, "shows the interface element with that id"},
    {"Hide", interface_call, "(STRING element)", "NULL", Acts::None, "hides it"},
    {"SetText", interface_call, "(STRING element, any text)", "NULL", Acts::None, "replaces the element's text"},
    {"SetColor", interface_call, "(STRING element, VECTOR[, alpha]) or (STRING element, r, g, b[, a])", "NULL", Acts::None, "sets the element's text colour"},
    {"SetBackground", interface_call, "(STRING element, VECTOR[, alpha]) or (STRING element, r, g, b[, a])", "NULL", Acts::None, "sets the element's background colour"},
};

// All rows share one function that chooses by name, so a new row also needs a branch in
// cinematic_call, or it answers with the unknown member error.
constexpr ModuleFunction kCinematicFunctions[] = {
    {"Play", cinematic_call, "(STRING name)", "NULL", Acts::None, "starts the scene's cinematic of that name"},
    {"Stop", cinematic_call, "()", "NULL", Acts::None, "ends the cinematic that plays"},
    {"Skip", cinematic_call, "()", "NULL", Acts::None, "jumps to the cinematic's end"},
    {"Playing", cinematic_call, "()", "BOOL", Acts::None, "whether a cinematic plays"},
    {"Current", cinematic_call, "()", "STRING or NULL", Acts::None, "the name of the cinematic that plays"},
    {"Shot", cinematic_call, "()", "INTEGER", Acts::None, "the number of its shot on screen"},
    {"Time", cinematic_call, "()", "NUMBER", Acts::None, "seconds into the cinematic"},
    {"Available", cinematic_call, "()", "BOOL", Acts::None, "whether the game turns cinematics on"},
};
// clang-format on

}  // namespace

// Example: (1, 0.5, 0, 1) becomes "#ff7f00ff", since 0.5 * 255 = 127.5 is cut to 127, which is 7f.
// Each channel takes exactly two digits, padded with a zero if needed.
std::string interface_color_text(Vec4 color) {
    auto channel = [](float c) {
        // A NaN fails the first comparison and becomes 0, so the cast to int below always gets a
        // value in range.
        const float clamped = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
        const int byte = static_cast<int>(clamped * 255.0f);
        return byte < 255 ? byte : 255;
    };
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", channel(color.x), channel(color.y),
                       channel(color.z), channel(color.w));
}

// Has no fallback function, unlike the two modules below. The extern declarations in the headers
// give these constants external linkage; a const at namespace scope would otherwise be private to
// its source file.
const HostModule debug_module{"Debug", kDebugFunctions};
const HostModule interface_module{"Interface", kInterfaceFunctions, interface_call};
const HostModule cinematic_module{"Cinematic", kCinematicFunctions, cinematic_call};

}  // namespace zuv_script
