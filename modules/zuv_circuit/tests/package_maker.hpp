#pragma once
// Test support: builds gzip-compressed tar archives byte by byte, including
// the broken and hostile ones a package reader must refuse. Header-only so
// that the benchmarks and the network target's tests can use it too.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace zuv_circuit::testing {

using Bytes = std::vector<std::uint8_t>;

class TarBuilder {
  public:
    struct Header {
        std::string name;
        char type = '0';
        std::uint64_t size = 0;  // the size field
        bool bad_checksum = false;
    };
    // How the header's magic and name prefix are written.
    struct Form {
        std::string prefix;      // the POSIX name prefix
        bool gnu_magic = false;  // "ustar  ", whose bytes at the prefix are no name
    };

    // A header and `content`, padded to the block.
    TarBuilder& add(std::string_view name, std::string_view content = "", char type = '0') {
        header({std::string(name), type, content.size()});
        data(content);
        return *this;
    }
    TarBuilder& file(std::string_view name, std::string_view content) {
        return add(name, content, '0');
    }
    TarBuilder& folder(std::string_view name) { return add(name, "", '5'); }
    // A GNU long-name record applying to the next entry.
    TarBuilder& long_name(std::string_view name) {
        std::string text(name);
        text.push_back('\0');
        header({"././@LongLink", 'L', text.size()});
        return data(text);
    }
    // A PAX per-entry header of the given records.
    TarBuilder& pax(const std::vector<std::pair<std::string, std::string>>& records) {
        std::string text;
        for (const auto& [key, value] : records) {
            std::string body = " " + key + "=" + value + "\n";
            std::size_t length = body.size() + 1;
            while (std::to_string(length).size() + body.size() != length) ++length;
            text += std::to_string(length) + body;
        }
        header({"PaxHeader", 'x', text.size()});
        return data(text);
    }

    TarBuilder& header(const Header& h) { return header(h, Form{}); }
    TarBuilder& header(const Header& h, const Form& form) {
        std::uint8_t block[512] = {};
        std::memcpy(block, h.name.data(), std::min<std::size_t>(h.name.size(), 100));
        std::memcpy(block + 100, "0000644", 7);
        std::memcpy(block + 108, "0000000", 7);
        std::memcpy(block + 116, "0000000", 7);
        if (h.size < 077777777777ull) {
            std::string size = fmt::format("{:011o}", h.size);
            std::memcpy(block + 124, size.data(), 11);
        } else {
            block[124] = 0x80;  // base-256 form
            for (int i = 0; i < 8; ++i)
                block[135 - i] = static_cast<std::uint8_t>(h.size >> (8 * i));
        }
        std::memcpy(block + 136, "00000000000", 11);
        block[156] = static_cast<std::uint8_t>(h.type);
        // POSIX "ustar", NUL, "00"; the older GNU form "ustar", two spaces, NUL.
        std::memcpy(block + 257,
                    form.gnu_magic ? "ustar  "
                                   : "ustar\0"
                                     "00",
                    8);
        std::memcpy(block + 345, form.prefix.data(),
                    std::min<std::size_t>(form.prefix.size(), 155));
        std::memset(block + 148, ' ', 8);
        unsigned sum = 0;
        for (std::uint8_t b : block) sum += b;
        if (h.bad_checksum) sum += 1;
        std::string checksum = fmt::format("{:06o}", sum);
        std::memcpy(block + 148, checksum.data(), 6);
        block[154] = '\0';
        bytes_.insert(bytes_.end(), block, block + 512);
        return *this;
    }
    TarBuilder& data(std::string_view content) {
        bytes_.insert(bytes_.end(), content.begin(), content.end());
        bytes_.resize(bytes_.size() + (512 - content.size() % 512) % 512, 0);
        return *this;
    }

    // The archive with its two zero blocks.
    Bytes tar() const {
        Bytes out = bytes_;
        out.resize(out.size() + 1024, 0);
        return out;
    }
    Bytes gzip() const { return gzip(tar(), 6); }

    static Bytes gzip(const Bytes& raw, int level = 6) {
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::runtime_error("deflateInit2");
        }
        Bytes out(deflateBound(&z, raw.size()));
        z.next_in = const_cast<Bytef*>(raw.data());
        z.avail_in = static_cast<uInt>(raw.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

  private:
    Bytes bytes_;
};

inline Bytes gzip(const Bytes& raw) {
    return TarBuilder::gzip(raw);
}

// A valid manifest's text for the given id and version, with extra lines
// appended to the [circuit] table.
inline std::string manifest_text(std::string_view id, std::string_view version,
                                 std::string_view extra = "", std::string_view before = "") {
    std::string publisher(id.substr(0, id.find('.')));
    return fmt::format(R"(schema = 1
{}
[circuit]
id = "{}"
name = "Test Circuit"
publisher = "{}"
description = "A Circuit made by a test."
version = "{}"
license = "MIT"
zuv = ">=0.1.0"
platforms = ["linux", "windows"]
{}
)",
                       before, id, publisher, version, extra);
}

}  // namespace zuv_circuit::testing
