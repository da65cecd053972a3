#include "zuv_audio/sound.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace zuv_audio {

namespace {

using zuv_base::Error;

constexpr int kIoBufferSize = 65536;

static_assert(kMaxSoundFrames == 28'800'000, "the refusal below states the limit");
constexpr std::string_view kTooLong =
    "the sound is longer than the 28,800,000 frames (ten minutes at 48 kHz) a clip may hold";

static_assert(kMaxDecoderAllocation == 8u << 20, "the refusal below states the limit");
constexpr std::string_view kPartTooLarge =
    "a part of the file needs more than the 8 MiB a single buffer may hold";

Error av_failure(int code, std::string_view sentence) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return Error(text).with_context("{}", sentence);
}

// A failure of the libraries while they read the file. They run short of
// memory only where the allocation limit refused them a buffer: a part of
// the file that is, or claims to be, larger than the limit.
Error file_failure(int code, std::string_view sentence) {
    if (code == AVERROR(ENOMEM))
        return Error(std::string(kPartTooLarge)).with_context("{}", sentence);
    return av_failure(code, sentence);
}

std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

bool has_at(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return at <= bytes.size() && bytes.size() - at >= text.size() &&
           std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

// Where the bytes after the ID3v2 tags a file may open with begin; the
// readers skip those tags before they look for their own header.
std::size_t after_id3v2_tags(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (has_at(bytes, at, "ID3") && bytes.size() - at >= 10) {
        std::size_t size = 0;
        for (std::size_t i = 6; i < 10; ++i) {
            if (bytes[at + i] & 0x80) return at;  // a size is seven bits a byte
            size = size << 7 | bytes[at + i];
        }
        const bool footer = (bytes[at + 5] & 0x10) != 0;
        at += 10 + size + (footer ? 10 : 0);
    }
    return at;
}

// A FLAC's PICTURE blocks become PADDING, which its reader steps over
// without reading: a picture may take up to 16 MiB there.
void skip_flac_pictures(std::span<std::uint8_t> bytes) {
    std::size_t at = after_id3v2_tags(bytes);
    if (!has_at(bytes, at, "fLaC")) return;
    constexpr std::uint8_t kLast = 0x80, kPadding = 1, kPicture = 6;
    for (at += 4; at <= bytes.size() && bytes.size() - at >= 4;) {
        const std::uint8_t head = bytes[at];
        if ((head & ~kLast) == kPicture)
            bytes[at] = static_cast<std::uint8_t>((head & kLast) | kPadding);
        if (head & kLast) return;
        at += 4 + (be32(bytes, at) & 0xffffff);
    }
}

// The cover atoms of an MP4's item list (moov/udta/meta/ilst/covr, in a
// track's udta too) are renamed `free`, which its reader skips unread: the
// format bounds a cover only by the file.
void skip_mp4_covers(std::span<std::uint8_t> bytes, std::size_t begin, std::size_t end,
                     std::string_view parent, int depth) {
    for (std::size_t at = begin; at <= end && end - at >= 8;) {
        std::uint64_t size = be32(bytes, at);
        std::size_t header = 8;
        if (size == 1) {
            if (end - at < 16) return;
            size = std::uint64_t{be32(bytes, at + 8)} << 32 | be32(bytes, at + 12);
            header = 16;
        } else if (size == 0) {
            size = end - at;  // to the end of its container
        }
        if (size < header || size > end - at) return;
        const std::string_view type(reinterpret_cast<const char*>(bytes.data()) + at + 4, 4);
        const std::size_t inside = at + header;
        const std::size_t stop = at + static_cast<std::size_t>(size);
        if (type == "covr" && parent == "ilst") {
            std::memcpy(bytes.data() + at + 4, "free", 4);
        } else if (depth < 6 &&
                   (type == "moov" || type == "trak" || type == "udta" || type == "ilst")) {
            skip_mp4_covers(bytes, inside, stop, type, depth + 1);
        } else if (depth < 6 && type == "meta") {
            // A full box, its version and flags first, but not in every
            // QuickTime file: there its first child follows at once.
            const bool versioned = stop - inside >= 4 && be32(bytes, inside) == 0;
            skip_mp4_covers(bytes, versioned ? inside + 4 : inside, stop, type, depth + 1);
        }
        at = stop;
    }
}

// A cover picture is no part of the sound: the readers would keep it
// whole, and one past the allocation limit would refuse the file.
void skip_cover_pictures(std::span<std::uint8_t> bytes) {
    skip_flac_pictures(bytes);
    skip_mp4_covers(bytes, 0, bytes.size(), "", 0);
}

// The frames the track's header says it holds, 0 when it does not say.
std::uint64_t declared_frames(const AVStream& track) {
    const int rate = track.codecpar->sample_rate;
    if (track.duration <= 0 || rate <= 0 || track.time_base.num <= 0 || track.time_base.den <= 0)
        return 0;
    return static_cast<std::uint64_t>(av_rescale_q(track.duration, track.time_base, {1, rate}));
}

// The file's bytes as a seekable stream for the demuxer.
struct MemorySource {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;

    static int read(void* opaque, std::uint8_t* out, int size) {
        auto* self = static_cast<MemorySource*>(opaque);
        const std::size_t left = self->bytes.size() - self->position;
        const std::size_t count = std::min(left, static_cast<std::size_t>(std::max(size, 0)));
        if (count == 0) return AVERROR_EOF;
        std::memcpy(out, self->bytes.data() + self->position, count);
        self->position += count;
        return static_cast<int>(count);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<MemorySource*>(opaque);
        const auto size = static_cast<std::int64_t>(self->bytes.size());
        std::int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return size;
            case SEEK_SET:
                base = 0;
                break;
            case SEEK_CUR:
                base = static_cast<std::int64_t>(self->position);
                break;
            case SEEK_END:
                base = size;
                break;
            default:
                return AVERROR(EINVAL);
        }
        // The offset is compared before it is added: one read from the
        // file may be as large as its type holds.
        if (offset < -base) return AVERROR(EINVAL);
        // A length in the file that reaches past its bytes (a block of a
        // file cut short, or a damaged one) leads the reader there: the
        // bytes have ended, as they would for a file read from disk.
        if (offset > size - base) return AVERROR_EOF;
        const std::int64_t target = base + offset;
        self->position = static_cast<std::size_t>(target);
        return target;
    }
};

// Demuxers that follow references (playlists, concatenation lists) open
// further files through this hook; a sound file never may.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

struct IoDeleter {
    void operator()(AVIOContext* io) const {
        if (!io) return;
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatDeleter {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Turns decoded buffers of any sample format into interleaved f32 at the
// same rate and with the same channels, then appends stereo frames.
class FrameSink {
  public:
    zuv_base::Result<void> append(const AVFrame& frame, Sound& sound) {
        const int channels = std::max(frame.ch_layout.nb_channels, 1);
        if (!converter_ || format_ != frame.format || rate_ != frame.sample_rate ||
            av_channel_layout_compare(&layout_, &frame.ch_layout) != 0) {
            if (auto made = make_converter(frame); !made) return made;
        }
        const std::size_t needed =
            static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(channels);
        if (scratch_.size() < needed) scratch_.resize(needed);
        auto* out = reinterpret_cast<std::uint8_t*>(scratch_.data());
        const int converted =
            swr_convert(converter_.get(), &out, frame.nb_samples,
                        const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        if (converted < 0)
            return std::unexpected(file_failure(converted, "decoding the sound file"));
        sound.sample_rate = static_cast<std::uint32_t>(std::max(frame.sample_rate, 0));
        if (static_cast<std::size_t>(converted) > kMaxSoundFrames - sound.frames.size())
            return zuv_base::fail("{}", kTooLong);
        for (int i = 0; i < converted; ++i) {
            const float* f = scratch_.data() + static_cast<std::size_t>(i) * channels;
            sound.frames.push_back({f[0], channels > 1 ? f[1] : f[0]});
        }
        return {};
    }

    ~FrameSink() { av_channel_layout_uninit(&layout_); }

  private:
    zuv_base::Result<void> make_converter(const AVFrame& frame) {
        av_channel_layout_uninit(&layout_);
        AVChannelLayout layout{};
        if (frame.ch_layout.nb_channels > 0) {
            av_channel_layout_copy(&layout, &frame.ch_layout);
        } else {
            av_channel_layout_default(&layout, 1);
        }
        SwrContext* made = nullptr;
        const int code = swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_FLT, frame.sample_rate,
                                             &layout, static_cast<AVSampleFormat>(frame.format),
                                             frame.sample_rate, 0, nullptr);
        converter_.reset(made);
        if (code < 0) {
            av_channel_layout_uninit(&layout);
            return std::unexpected(av_failure(code, "decoding the sound file"));
        }
        if (const int init = swr_init(converter_.get()); init < 0) {
            av_channel_layout_uninit(&layout);
            converter_.reset();
            return std::unexpected(av_failure(init, "decoding the sound file"));
        }
        layout_ = layout;
        format_ = frame.format;
        rate_ = frame.sample_rate;
        return {};
    }

    std::unique_ptr<SwrContext, SwrDeleter> converter_;
    AVChannelLayout layout_{};
    int format_ = -1;
    int rate_ = 0;
    std::vector<float> scratch_;
};

// Takes every frame the decoder has ready. A damaged buffer is skipped.
zuv_base::Result<void> drain(AVCodecContext& decoder, AVFrame& frame, FrameSink& sink,
                             Sound& sound) {
    for (;;) {
        const int code = avcodec_receive_frame(&decoder, &frame);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return {};
        if (code == AVERROR_INVALIDDATA) continue;
        if (code < 0) return std::unexpected(file_failure(code, "decoding the sound file"));
        auto appended = sink.append(frame, sound);
        av_frame_unref(&frame);
        if (!appended) return appended;
    }
}

}  // namespace

zuv_base::Result<Sound> decode_sound_file(std::vector<std::uint8_t> bytes,
                                          std::string_view extension_hint) {
    // Every failure comes back as an error value; the libraries' own chatter
    // about damaged files would only fill the log.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        av_log_set_level(AV_LOG_QUIET);
        // The demuxers trust the sizes a file declares: a WAV of 33 bytes
        // whose LIST chunk claims a gigabyte makes the INFO reader set that
        // much aside before it reads a byte. No per-file setting bounds
        // those allocations, so the process-wide limit does; this module is
        // the engine's only user of these libraries. A clip's own data
        // never needs a buffer that large, and cover pictures, which may,
        // are skipped before the readers see them.
        av_max_alloc(kMaxDecoderAllocation);
    });
    skip_cover_pictures(bytes);
    MemorySource source{std::move(bytes)};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer) return std::unexpected(av_failure(AVERROR(ENOMEM), "reading the sound file"));
    std::unique_ptr<AVIOContext, IoDeleter> io(avio_alloc_context(
        buffer, kIoBufferSize, 0, &source, &MemorySource::read, nullptr, &MemorySource::seek));
    if (!io) {
        av_free(buffer);
        return std::unexpected(av_failure(AVERROR(ENOMEM), "reading the sound file"));
    }

    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return std::unexpected(av_failure(AVERROR(ENOMEM), "unsupported or damaged sound file"));
    format->pb = io.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuse_nested_open;
    format->format_whitelist = av_strdup(kSoundContainers);
    format->protocol_whitelist = av_strdup("");
    // The probe only sees the name's extension; the name is never opened.
    const std::string name =
        extension_hint.empty() ? std::string("sound") : fmt::format("sound.{}", extension_hint);
    if (const int code = avformat_open_input(&format, name.c_str(), nullptr, nullptr); code < 0) {
        // avformat_open_input frees the context on failure.
        return std::unexpected(file_failure(code, "unsupported or damaged sound file"));
    }
    std::unique_ptr<AVFormatContext, FormatDeleter> demuxer(format);

    const AVStream* track = nullptr;
    for (unsigned i = 0; i < demuxer->nb_streams; ++i) {
        const AVStream* stream = demuxer->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            stream->codecpar->codec_id != AV_CODEC_ID_NONE) {
            track = stream;
            break;
        }
    }
    if (!track) return zuv_base::fail("the file has no audio");

    const AVCodec* codec = avcodec_find_decoder(track->codecpar->codec_id);
    if (!codec) {
        return std::unexpected(
            Error::msg("no decoder for {}", avcodec_get_name(track->codecpar->codec_id))
                .with_context("unsupported audio codec"));
    }
    std::unique_ptr<AVCodecContext, CodecDeleter> decoder(avcodec_alloc_context3(codec));
    if (!decoder) return std::unexpected(av_failure(AVERROR(ENOMEM), "unsupported audio codec"));
    if (const int code = avcodec_parameters_to_context(decoder.get(), track->codecpar); code < 0)
        return std::unexpected(file_failure(code, "unsupported audio codec"));
    if (const int code = avcodec_open2(decoder.get(), codec, nullptr); code < 0)
        return std::unexpected(file_failure(code, "unsupported audio codec"));

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame)
        return std::unexpected(av_failure(AVERROR(ENOMEM), "decoding the sound file"));
    FrameSink sink;
    Sound sound;
    for (;;) {
        const int read = av_read_frame(demuxer.get(), packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return std::unexpected(file_failure(read, "reading the sound file"));
        if (packet->stream_index != track->index) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent == AVERROR_INVALIDDATA) continue;
        if (sent < 0) return std::unexpected(file_failure(sent, "decoding the sound file"));
        if (auto drained = drain(*decoder, *frame, sink, sound); !drained)
            return std::unexpected(std::move(drained.error()));
    }
    // Codecs that hold frames back give them up at the end.
    if (avcodec_send_packet(decoder.get(), nullptr) >= 0) {
        if (auto drained = drain(*decoder, *frame, sink, sound); !drained)
            return std::unexpected(std::move(drained.error()));
    }
    if (sound.frames.empty()) {
        // A container that counts its packets in its header lists them all
        // before the first is read; hours of them make a list past the
        // allocation limit (a clip's list stays far below it), and the
        // reader then has none to give.
        if (track->nb_frames > 0 && avformat_index_get_entries_count(track) == 0 &&
            declared_frames(*track) > kMaxSoundFrames)
            return zuv_base::fail("{}", kTooLong);
        return zuv_base::fail("the sound file is empty");
    }
    return sound;
}

}  // namespace zuv_audio
