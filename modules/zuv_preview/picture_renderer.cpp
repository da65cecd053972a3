/*
 * Runs the child-process side of preview rendering and defines the byte format of its answers.
 * Both entry points bound their memory first, then build a result, encode it, write it to the
 * standard output and exit without returning. Encoders and decoders mirror each other through the
 * `put_` and `get_` helpers: a one-letter tag, then little-endian fields, or the refusal's text
 * after 'E'. A decoder takes a picture or a model only if the length fits the format.
 */
#include "zuv_preview/picture_renderer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

#include "zuv_preview/thumbnails.hpp"

namespace zuv_preview {

namespace {

using zuv_base::Result;
using zuv_resource::Image;

// Exit status when memory could not be bounded or the answer could not be written. A refused file
// still ends with 0, because the refusal is itself an answer.
constexpr int kExitUnbounded = 2;

// The address space the process maps now, in bytes; none when unknown.
std::optional<std::uint64_t> mapped_now() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return std::nullopt;
    // The first field of statm is the total mapped size in pages: 1,000 pages of 4,096 bytes make
    // 4,096,000 bytes.
    unsigned long long pages = 0;
    const int read = std::fscanf(file, "%llu", &pages);
    std::fclose(file);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (read != 1 || page <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

// The limit counts from what the program maps already: a build whose
// sanitizers reserve terabytes of shadow at start gets the same room as
// any other.
bool bound_memory() {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const std::optional<std::uint64_t> now = mapped_now();
    // Comparing against the maximum minus the allowance keeps the sum below from wrapping round to
    // a tiny limit.
    if (!now || *now > std::numeric_limits<rlim_t>::max() - kRendererMemory) return false;
    // Soft and hard limit are equal, so an unprivileged process cannot raise its own bound later.
    // With 100 MiB mapped already, the limit becomes 1,124 MiB.
    const rlimit room{*now + kRendererMemory, *now + kRendererMemory};
    return ::setrlimit(RLIMIT_AS, &room) == 0;
}

// At most `limit` + 1 bytes of the standard input.
Result<zuv_resource::Bytes> read_input(std::uint64_t limit) {
    zuv_resource::Bytes bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n == 0) return bytes;
        if (n < 0) {
            // A signal can interrupt the read before any data arrives; that is a retry, not a
            // failure.
            if (errno == EINTR) continue;
            return zuv_base::fail("reading the picture: {}", std::strerror(errno));
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Stops soon after the limit is passed, so endless input cannot pile up; the caller
        // recognises the excess by the size.
        if (bytes.size() > limit) return bytes;
    }
}

bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        // A pipe may accept fewer bytes than offered, so the accepted part is dropped and the rest
        // is offered again.
        const ssize_t n = ::write(1, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void put_u32(std::string& out, std::uint32_t value) {
    // Lowest byte first, whatever the host's byte order: 258 goes out as 2, 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

void put_f32(std::string& out, float value) {
    std::uint32_t bits = 0;
    // Copies the bit pattern instead of converting the number: 1.0f travels as 0x3f800000.
    std::memcpy(&bits, &value, sizeof bits);
    put_u32(out, bits);
}

std::uint32_t get_u32(std::string_view bytes) {
    // Needs at least four bytes. Each goes through `uint8_t` because a negative `char` would
    // sign-extend over the bytes gathered so far.
    std::uint32_t value = 0;
    for (int n = 3; n >= 0; --n)
        value = value << 8 | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(n)]);
    return value;
}

float get_f32(std::string_view bytes) {
    const std::uint32_t bits = get_u32(bytes);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Four colour floats and three corners of three floats each, 52 bytes in all.
constexpr std::size_t kTriangleBytes = 13 * 4;

}  // namespace

void run_model_renderer(std::string_view root, std::string_view path) {
    if (!bound_memory()) ::_exit(kExitUnbounded);
    const Result<ModelPreview> answer =
        model_thumbnail(zuv_resource::ProjectResources(std::string(root)), path);
    ::_exit(write_all(encode_model_answer(answer)) ? 0 : kExitUnbounded);
}

void run_picture_renderer(std::string_view extension) {
    // `_exit` throughout: the answer is all this process is for, and the
    // leak check a sanitized build runs at exit would change the status.
    if (!bound_memory()) ::_exit(kExitUnbounded);
    // The lambda lets a failed read or an oversized input leave early and still reach the encoder,
    // so the parent receives the reason as text.
    Result<Image> answer = [&]() -> Result<Image> {
        auto bytes = read_input(kImageInputLimit);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        if (bytes->size() > kImageInputLimit)
            return zuv_base::fail("This image exceeds the 64 MiB input limit");
        return svg_thumbnail(*bytes, extension);
    }();
    ::_exit(write_all(encode_picture_answer(answer)) ? 0 : kExitUnbounded);
}

std::string encode_picture_answer(const Result<Image>& answer) {
    std::string out;
    if (!answer) {
        out = "E";
        out += answer.error().text();
        return out;
    }
    out.reserve(9 + answer->pixels.size());
    out = "I";
    put_u32(out, answer->width);
    put_u32(out, answer->height);
    out.append(reinterpret_cast<const char*>(answer->pixels.data()), answer->pixels.size());
    return out;
}

Result<Image> decode_picture_answer(std::string_view answer) {
    // A bare 'E' carries no reason to pass on, so it falls through to the general refusal.
    if (answer.starts_with('E') && answer.size() > 1)
        return std::unexpected(zuv_base::Error(std::string(answer.substr(1))));
    if (!answer.starts_with('I') || answer.size() < 9)
        return zuv_base::fail("The renderer gave no picture");
    Image image;
    image.width = get_u32(answer.substr(1, 4));
    image.height = get_u32(answer.substr(5, 4));
    const std::string_view pixels = answer.substr(9);
    // The length must match exactly: a 2 by 1 picture brings 8 bytes after the 9-byte header, and
    // one byte fewer or more is refused.
    if (image.width == 0 || image.height == 0 ||
        pixels.size() != std::uint64_t{image.width} * image.height * 4)
        return zuv_base::fail("The renderer gave a picture whose pixels do not fit its size");
    image.pixels.assign(pixels.begin(), pixels.end());
    return image;
}

std::string encode_model_answer(const Result<ModelPreview>& answer) {
    if (!answer) return "E" + answer.error().text();
    std::string out = "M";
    // The 64-bit count goes out as two 32-bit halves, low half first, which `decode_model_answer`
    // joins again.
    put_u32(out, static_cast<std::uint32_t>(answer->source_triangles));
    put_u32(out, static_cast<std::uint32_t>(answer->source_triangles >> 32));
    for (const PreviewTriangle& t : answer->triangles) {
        for (float v : t.colour) put_f32(out, v);
        for (const auto* corner : {&t.corner_a, &t.corner_b, &t.corner_c})
            for (float v : *corner) put_f32(out, v);
    }
    return out;
}

Result<ModelPreview> decode_model_answer(std::string_view answer) {
    if (answer.starts_with('E') && answer.size() > 1)
        return std::unexpected(zuv_base::Error(std::string(answer.substr(1))));
    // The shortest accepted answer is 9 + 52 = 61 bytes, one triangle; the next valid length is
    // 113.
    if (!answer.starts_with('M') || answer.size() < 9 + kTriangleBytes ||
        (answer.size() - 9) % kTriangleBytes != 0)
        return zuv_base::fail("The renderer gave no model");
    ModelPreview model;
    model.source_triangles =
        get_u32(answer.substr(1, 4)) | std::uint64_t{get_u32(answer.substr(5, 4))} << 32;
    // The fields carry no names, so they must be read in the order `encode_model_answer` writes
    // them: colour, then corners a, b and c.
    for (std::size_t at = 9; at < answer.size(); at += kTriangleBytes) {
        PreviewTriangle t;
        std::size_t field = at;
        const auto next = [&] {
            const float v = get_f32(answer.substr(field, 4));
            field += 4;
            return v;
        };
        for (float& v : t.colour) v = next();
        for (auto* corner : {&t.corner_a, &t.corner_b, &t.corner_c})
            for (float& v : *corner) v = next();
        model.triangles.push_back(t);
    }
    return model;
}

}  // namespace zuv_preview
