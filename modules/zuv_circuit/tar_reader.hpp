#pragma once
// A gzip-compressed tar archive read as a stream: zlib inflates, and a tar
// reader of our own walks the headers (ustar, GNU long names and PAX
// per-entry headers). Every byte it inflates counts against a cap, and the
// records it buffers (long names, PAX headers) are capped too, so a small
// hostile archive cannot make it hold or produce more than its limits.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zuv_base/error.hpp"

namespace zuv_circuit {

// The inflated bytes of a gzip stream (one or more members), in order.
class GzipReader {
  public:
    GzipReader(std::span<const std::uint8_t> compressed, std::uint64_t inflated_cap);
    ~GzipReader();
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // Fills `out` as far as the stream goes; fewer bytes only at its end.
    // A corrupt or truncated stream, or one inflating past the cap, fails.
    zuv_base::Result<std::size_t> read(std::span<std::uint8_t> out);

  private:
    z_stream z_{};
    bool ended_ = false;
    std::uint64_t produced_ = 0;
    std::uint64_t cap_;
};

// One entry of a tar archive, its long-name and PAX records applied.
struct TarEntry {
    std::string name;  // as stored: long name, PAX path, or ustar prefix/name
    char type = '0';   // the header's type flag
    std::uint64_t size = 0;

    // "File", "Directory" or the kind word of anything else ("Symlink", ...).
    std::string kind() const;
    bool is_file() const { return type == '0' || type == '\0' || type == '7'; }
    bool is_directory() const { return type == '5'; }
};

class TarReader {
  public:
    // Long-name and PAX records above this are refused unread.
    static constexpr std::uint64_t record_cap = 64 * 1024;

    explicit TarReader(GzipReader& stream) : stream_(stream) {}

    // The next entry, or none at the end of the archive. The content of the
    // previous entry, if unread, is skipped first.
    zuv_base::Result<std::optional<TarEntry>> next();
    // Reads up to `out.size()` bytes of the current entry's content; 0 at
    // its end.
    zuv_base::Result<std::size_t> read(std::span<std::uint8_t> out);

  private:
    zuv_base::Result<void> read_exact(std::span<std::uint8_t> out);
    zuv_base::Result<void> skip(std::uint64_t count);
    zuv_base::Result<std::string> read_record(std::uint64_t size);

    GzipReader& stream_;
    std::uint64_t remaining_ = 0;  // content bytes of the current entry not yet read
    std::uint64_t padding_ = 0;    // bytes up to the next 512-byte block
    bool ended_ = false;
};

}  // namespace zuv_circuit
