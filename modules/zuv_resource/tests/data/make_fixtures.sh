#!/bin/sh
# Regenerates the pictures the image tests decode, all written by
# ImageMagick, and beside each the samples ImageMagick itself decodes it to
# (<file>.rgba16: RGBA, 16 bits a channel, little-endian), which the tests
# hold the decoder to. The files are committed; run this only to change
# them.
set -eu
cd "$(dirname "$0")"

# 16 x 12 pixels of fractal colour: at 16 bits few samples are a multiple
# of 257, so a sample read as two 8-bit ones, or cut instead of rounded,
# shows.
convert -seed 7 -size 16x12 plasma: -depth 16 base.png

convert base.png -strip -depth 8 rgb8.ppm
convert base.png -strip -depth 16 rgb16.ppm
convert base.png -strip -depth 10 rgb10.ppm  # a maximum of 1023, two bytes a sample
convert base.png -strip -colorspace gray -depth 8 grey8.pgm
convert base.png -strip -colorspace gray -depth 16 grey16.pgm
convert base.png -strip -colorspace gray -depth 4 grey4.pgm  # a maximum of 15, a byte a sample
convert base.png -strip -type truecolor -depth 8 rgb8.psd  # RLE, ImageMagick's default
convert base.png -strip -type truecolor -depth 16 -compress none rgb16_raw.psd
convert base.png -strip -type truecolor -depth 16 -compress RLE rgb16_rle.psd
convert base.png -strip -depth 16 rgb16.png
rm base.png

for f in rgb8.ppm rgb16.ppm rgb10.ppm grey8.pgm grey16.pgm grey4.pgm rgb8.psd rgb16_raw.psd \
    rgb16.png; do
    # [0]: a PSD's merged picture, not its layer.
    convert "$f[0]" -depth 16 -endian LSB "rgba:$f.rgba16"
done
