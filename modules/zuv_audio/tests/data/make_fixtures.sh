#!/bin/sh
# Regenerates the small sound files the audio tests decode. The files are
# committed, so the tests never need ffmpeg; run this only to change them.
set -eu
cd "$(dirname "$0")"
ff() { ffmpeg -hide_banner -loglevel error -y -bitexact "$@"; }

# 0.1 s of a 440 Hz tone, left and right alike.
TONE="sine=frequency=440:sample_rate=44100:duration=0.1"
ff -f lavfi -i "$TONE" -ac 2 -c:a pcm_s16le -map_metadata -1 stereo_pcm16.wav
ff -f lavfi -i "$TONE" -ac 1 -c:a pcm_s16le -map_metadata -1 mono_pcm16.wav
ff -f lavfi -i "$TONE" -ac 2 -c:a adpcm_ima_wav -map_metadata -1 stereo_ima_adpcm.wav
ff -f lavfi -i "$TONE" -ac 1 -c:a adpcm_ms -map_metadata -1 mono_ms_adpcm.wav
ff -f lavfi -i "$TONE" -ac 2 -c:a libmp3lame -b:a 64k -map_metadata -1 stereo.mp3
ff -f lavfi -i "$TONE" -ac 2 -c:a libvorbis -map_metadata -1 stereo.ogg
ff -f lavfi -i "$TONE" -ac 2 -c:a libopus -b:a 32k -map_metadata -1 stereo_opus.ogg
ff -f lavfi -i "$TONE" -ac 2 -c:a flac -map_metadata -1 stereo.flac
ff -f lavfi -i "$TONE" -ac 2 -c:a aac -b:a 64k -map_metadata -1 stereo.m4a
ff -f lavfi -i "$TONE" -ac 2 -c:a aac -b:a 64k -map_metadata -1 -f adts stereo.aac

# An MP3 carrying a cover picture (a video stream beside the sound).
ff -f lavfi -i "color=c=red:s=16x16:d=0.04" -frames:v 1 cover.jpg
ff -i cover.jpg -f lavfi -i "$TONE" -map 0:v -map 1:a -c:v copy -disposition:v attached_pic \
   -c:a libmp3lame -b:a 64k -ac 2 -id3v2_version 3 -map_metadata -1 cover.mp3
rm cover.jpg

# A 2 s FLAC with a 600 x 600 cover picture, the picture's block before the
# sound: cut at 30 % of its bytes, it stops inside the picture.
ff -f lavfi -i "testsrc=s=600x600:d=0.04" -frames:v 1 cover.png
ff -i cover.png -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -map 1:a -map 0:v \
   -c:a flac -c:v copy -disposition:v attached_pic -map_metadata -1 covered.flac
rm cover.png

# 5.1 at 48 kHz, each channel a constant of its own (0.1 for the first,
# 0.2 for the second, ...), so the tests can tell which channels were kept.
ff -f lavfi -i "aevalsrc=0.1|0.2|0.3|0.4|0.5|0.6:s=48000:d=0.05:c=5.1" -c:a pcm_f32le \
   -map_metadata -1 surround_5_1.wav

# A video-only MP4: a whitelisted container without an audio track.
ff -f lavfi -i "color=c=blue:s=16x16:d=0.04:r=25" -c:v mpeg4 -map_metadata -1 video_only.mp4

# Silence at 48 kHz in FLAC's largest blocks, so hours fit in a few kB: the
# longest a clip may be (28,800,000 frames), one frame more, and an hour.
SILENCE="anullsrc=r=48000:cl=stereo"
ff -f lavfi -i "$SILENCE" -af atrim=end_sample=28800000 -c:a flac -frame_size 65535 \
   -map_metadata -1 ten_minutes.flac
ff -f lavfi -i "$SILENCE" -af atrim=end_sample=28800001 -c:a flac -frame_size 65535 \
   -map_metadata -1 ten_minutes_and_a_frame.flac
ff -f lavfi -i "$SILENCE" -t 3600 -c:a flac -frame_size 65535 -map_metadata -1 an_hour.flac

# 33 bytes: a RIFF header, then a LIST chunk declaring 0x467d0001 bytes whose
# INFO entry declares 0x467c0000: a reader that trusts the sizes sets more
# than a gigabyte aside for a file that holds one byte of it.
printf 'RIFF\031\000\000\000WAVELIST\001\000\175\106INFOINAM\000\000\174\106x' \
    > declared_gigabyte.wav
