/*
 * Turns a gzip-compressed package held in memory into tar entries and their content, in a single
 * forward pass. GzipReader inflates on demand into the caller's buffer, and TarReader pulls
 * 512-byte headers and content through it. Long-name and PAX records are read first and folded
 * into the entry that follows them. The position in the stream is shared state: `remaining_` and
 * `padding_` say how far it stands from the next header, so content has to be read before the next
 * call of `next()`. Nothing is rewound, and failures come back as a Result.
 */
#include "zuv_circuit/tar_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "zuv_base/utf8.hpp"

namespace zuv_circuit {

// The compressed bytes are read in place and not copied, so they must outlive the reader.
GzipReader::GzipReader(std::span<const std::uint8_t> compressed, std::uint64_t inflated_cap)
    : cap_(inflated_cap) {
    z_.next_in = const_cast<Bytef*>(compressed.data());
    // No input is offered until the init has succeeded; the real count is set below.
    z_.avail_in = 0;
    // Windows bits 15 + 16: a gzip wrapper only, so a bare zlib stream is refused.
    if (inflateInit2(&z_, 15 + 16) != Z_OK) throw std::bad_alloc();
    // zlib counts its input in 32-bit units; the archive limit keeps the
    // whole package well inside them.
    z_.avail_in = static_cast<uInt>(
        std::min<std::size_t>(compressed.size(), std::numeric_limits<uInt>::max()));
}

// zlib's state is tied to this `z_stream`, which is why the class forbids copies: a second owner
// would release the same state again.
GzipReader::~GzipReader() {
    inflateEnd(&z_);
}

// Each pass of the loop appends where the last one stopped, so one call can span several gzip
// members. `produced_` lives across calls, which makes the cap one for the whole stream.
zuv_base::Result<std::size_t> GzipReader::read(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size() && !ended_) {
        z_.next_out = out.data() + filled;
        z_.avail_out = static_cast<uInt>(out.size() - filled);
        int status = inflate(&z_, Z_NO_FLUSH);
        // Room before the call less room after it: with 512 bytes wanted, 100 filled and 12 left
        // over, this pass made 400.
        std::size_t made = out.size() - filled - z_.avail_out;
        filled += made;
        produced_ += made;
        // Tested after inflating, so an overshoot may already be in `out`, but never more than
        // `out` holds. Exactly `cap_` bytes still pass.
        if (produced_ > cap_) {
            return zuv_base::fail("the package inflates to more than {} bytes", cap_);
        }
        if (status == Z_STREAM_END) {
            // Another gzip member may follow; anything else is damage, which
            // the next inflate reports.
            if (z_.avail_in == 0) {
                // If `out` fills before zlib has reported the end, this is set by a later call,
                // which then returns 0.
                ended_ = true;
            } else if (inflateReset(&z_) != Z_OK) {
                return zuv_base::fail("the package is not a valid gzip stream");
            }
            continue;
        }
        // `out` still has room here, so no progress with no input left means the data stopped
        // early. The last bytes may first give Z_OK; the pass after that ends up here.
        if (status == Z_BUF_ERROR && z_.avail_in == 0) {
            return zuv_base::fail("the package's gzip stream is truncated");
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            return zuv_base::fail("the package is not a valid gzip stream: {}",
                                  z_.msg ? z_.msg : "corrupt data");
        }
    }
    return filled;
}

// The first three cases match `is_file()`. `L`, `K` and `x` are named too, although `next()`
// consumes those itself. The default prints the flag as a number: `A` gives "Other(65)".
std::string TarEntry::kind() const {
    switch (type) {
        case '0':
        case '\0':
        case '7':
            return "File";
        case '5':
            return "Directory";
        case '1':
            return "Link";
        case '2':
            return "Symlink";
        case '3':
            return "Char";
        case '4':
            return "Block";
        case '6':
            return "Fifo";
        case 'S':
            return "GNUSparse";
        case 'g':
            return "XGlobalHeader";
        case 'L':
            return "GNULongName";
        case 'K':
            return "GNULongLink";
        case 'x':
            return "XHeader";
        default:
            return fmt::format("Other({})",
                               static_cast<unsigned>(static_cast<unsigned char>(type)));
    }
}

namespace {

using Block = std::array<std::uint8_t, 512>;

// A value as wide as its field has no NUL; `find` then gives npos and the whole width is kept. The
// view points into `block` and must not outlive it.
std::string_view field(const Block& block, std::size_t at, std::size_t size) {
    auto text = std::string_view(reinterpret_cast<const char*>(block.data()) + at, size);
    return text.substr(0, text.find('\0'));
}

// An octal number of a header, spaces and NULs around it; or GNU's base-256
// form (high bit of the first byte set) for large values.
std::optional<std::uint64_t> header_number(const Block& block, std::size_t at, std::size_t size) {
    if (block[at] & 0x80) {
        if (block[at] & 0x40) return std::nullopt;  // negative
        std::uint64_t value = block[at] & 0x3f;
        for (std::size_t i = 1; i < size; ++i) {
            // The top byte must be free before the shift, or its bits would be lost.
            if (value >> 56) return std::nullopt;
            value = (value << 8) | block[at + i];
        }
        return value;
    }
    std::string_view text(reinterpret_cast<const char*>(block.data()) + at, size);
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    // The length 2 is given because a plain literal would end at its NUL. With no terminator `end`
    // is npos and `substr` stops at the field's edge.
    std::size_t end = text.find_first_of(std::string_view(" \0", 2), start);
    std::string_view digits = text.substr(start, end - start);
    // A field that starts with NUL has no digits and is invalid, not zero.
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        // Three bits must be free before multiplying by 8. The digits 1750 go 1, 15, 125, 1000.
        if (c < '0' || c > '7' || (value >> 61)) return std::nullopt;
        value = value * 8 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The sum is taken with the checksum field itself read as eight spaces. Some tar writers added the
// bytes as signed chars, so either sum is accepted: 0xC3 counts as 195 in one and -61 in the
// other.
bool checksum_holds(const Block& block) {
    auto stored = header_number(block, 148, 8);
    if (!stored) return false;
    std::uint64_t unsigned_sum = 0;
    std::int64_t signed_sum = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
        std::uint8_t byte = (i >= 148 && i < 156) ? ' ' : block[i];
        unsigned_sum += byte;
        signed_sum += static_cast<std::int8_t>(byte);
    }
    return *stored == unsigned_sum || static_cast<std::int64_t>(*stored) == signed_sum;
}

bool is_zero(const Block& block) {
    return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

// Values gathered for the next entry; an empty optional leaves the header's own field in force.
struct Pax {
    std::optional<std::string> path;
    std::optional<std::uint64_t> size;
};

// "<length> <key>=<value>\n" records; the length counts the whole record.
zuv_base::Result<void> read_pax(std::string_view text, Pax& pax) {
    // Takes one record per pass; a repeated key overwrites the earlier value. For "12 path=a/b\n"
    // the space is at 2 and the length is 12, so the record is the 8 characters from position 3.
    while (!text.empty()) {
        std::size_t space = text.find(' ');
        if (space == std::string_view::npos || space == 0 || space > 20) {
            return zuv_base::fail("the package has a damaged PAX header");
        }
        std::uint64_t length = 0;
        for (char c : text.substr(0, space)) {
            if (c < '0' || c > '9') return zuv_base::fail("the package has a damaged PAX header");
            length = length * 10 + static_cast<std::uint64_t>(c - '0');
        }
        // These tests come before the length is used: they keep the subtraction below from
        // wrapping and the index inside `text`.
        if (length <= space + 1 || length > text.size() || text[length - 1] != '\n') {
            return zuv_base::fail("the package has a damaged PAX header");
        }
        std::string_view record = text.substr(space + 1, length - space - 2);
        // Only the first `=` splits, so a value may contain more of them.
        std::size_t equals = record.find('=');
        if (equals == std::string_view::npos) {
            return zuv_base::fail("the package has a damaged PAX header");
        }
        std::string_view key = record.substr(0, equals);
        std::string_view value = record.substr(equals + 1);
        if (key == "path") {
            pax.path = std::string(value);
        } else if (key == "size") {
            std::uint64_t size = 0;
            // Nineteen digits always fit in 64 bits, so the sum below needs no overflow check.
            if (value.empty() || value.size() > 19) {
                return zuv_base::fail("the package has a damaged PAX size");
            }
            for (char c : value) {
                if (c < '0' || c > '9') return zuv_base::fail("the package has a damaged PAX size");
                size = size * 10 + static_cast<std::uint64_t>(c - '0');
            }
            pax.size = size;
        }
        text.remove_prefix(length);
    }
    return {};
}

}  // namespace

// GzipReader returns fewer bytes only at its end, so a short read here means the archive was cut.
zuv_base::Result<void> TarReader::read_exact(std::span<std::uint8_t> out) {
    auto got = stream_.read(out);
    if (!got) return std::unexpected(got.error());
    if (*got != out.size()) return zuv_base::fail("the package's tar archive is truncated");
    return {};
}

// A gzip stream can't seek, so skipped bytes are inflated and dropped, and count against the cap.
// Skipping 40000 takes steps of 16384, 16384 and 7232.
zuv_base::Result<void> TarReader::skip(std::uint64_t count) {
    std::array<std::uint8_t, 16 * 1024> sink{};
    while (count > 0) {
        std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, sink.size()));
        if (auto read = read_exact(std::span(sink).first(step)); !read) return read;
        count -= step;
    }
    return {};
}

zuv_base::Result<std::string> TarReader::read_record(std::uint64_t size) {
    // Checked before the string is allocated, since the size comes from the archive.
    if (size > record_cap) {
        return zuv_base::fail("the package has a tar record of {} bytes, above the limit of {}",
                              size, record_cap);
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    auto bytes = std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    if (auto read = read_exact(bytes); !read) return std::unexpected(read.error());
    // Leaves the stream at the next header. The outer modulo turns 512 into 0 for a size that
    // already fills its blocks.
    if (auto pad = skip((512 - size % 512) % 512); !pad) return std::unexpected(pad.error());
    return text;
}

zuv_base::Result<std::optional<TarEntry>> TarReader::next() {
    if (ended_) return std::nullopt;
    if (auto rest = skip(remaining_ + padding_); !rest) return std::unexpected(rest.error());
    remaining_ = padding_ = 0;

    std::optional<std::string> long_name;
    Pax pax;
    bool pending_records = false;
    for (;;) {
        Block block{};
        auto got = stream_.read(block);
        if (!got) return std::unexpected(got.error());
        // Zero bytes is a normal end even without a closing zero block; a partial block is not.
        if (*got != 0 && *got != block.size()) {
            return zuv_base::fail("the package's tar archive is truncated");
        }
        // The zero test must precede the checksum, which an all-zero block fails.
        if (*got == 0 || is_zero(block)) {
            // Records apply to the entry after them: one that has none is damage.
            if (pending_records) {
                return zuv_base::fail("the package's tar archive ends inside an entry's records");
            }
            ended_ = true;
            return std::nullopt;
        }
        if (!checksum_holds(block))
            return zuv_base::fail("the package has a tar header with a bad checksum");
        auto size = header_number(block, 124, 12);
        if (!size) return zuv_base::fail("the package has a tar header with an invalid size");

        TarEntry entry;
        entry.type = static_cast<char>(block[156]);
        // `K` is read only to get past it, as the link target isn't kept. A `g` header is not
        // caught here and is returned as an entry.
        if (entry.type == 'L' || entry.type == 'K' || entry.type == 'x') {
            auto record = read_record(*size);
            if (!record) return std::unexpected(record.error());
            pending_records = true;
            if (entry.type == 'L') {
                long_name = record->substr(0, record->find('\0'));
            } else if (entry.type == 'x') {
                if (auto read = read_pax(*record, pax); !read) return std::unexpected(read.error());
            }
            continue;
        }
        std::string_view name = field(block, 0, 100);
        // Only the POSIX form ("ustar" and a NUL) has a name prefix there;
        // the older GNU form keeps other fields in those bytes.
        const bool posix = field(block, 257, 6) == "ustar" && block[262] == 0;
        std::string_view prefix = posix ? field(block, 345, 155) : "";
        entry.name = prefix.empty() ? std::string(name) : fmt::format("{}/{}", prefix, name);
        // The order sets precedence: a long name replaces the header's name, and a PAX path
        // replaces both.
        if (long_name) entry.name = std::move(*long_name);
        if (pax.path) entry.name = std::move(*pax.path);
        entry.size = pax.size ? *pax.size : *size;
        if (!zuv_base::is_valid_utf8(entry.name)) {
            return zuv_base::fail("the package has an entry name that is not valid UTF-8");
        }
        // Folders, links and devices carry no content whatever their size
        // field says (POSIX has readers ignore it).
        bool contentless = std::string_view("123456").find(entry.type) != std::string_view::npos;
        if (contentless) entry.size = 0;
        remaining_ = entry.size;
        // A size of 1000 leaves 488 bytes in its last block, so 24 are padding.
        padding_ = (512 - remaining_ % 512) % 512;
        return entry;
    }
}

zuv_base::Result<std::size_t> TarReader::read(std::span<std::uint8_t> out) {
    // Clamped to the entry, so content never runs on into the padding, which stays for `next()` to
    // skip.
    std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), remaining_));
    if (step == 0) return std::size_t{0};
    if (auto read = read_exact(out.first(step)); !read) return std::unexpected(read.error());
    remaining_ -= step;
    return step;
}

}  // namespace zuv_circuit
