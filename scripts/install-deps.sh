#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: packages already present are skipped.
#   install-deps.sh        what the build and the tests need
#   install-deps.sh fuzz   that, plus the compiler of the fuzz targets
#   install-deps.sh blender  that, plus Blender, which the model import runs
set -eu

PACKAGES="
build-essential
cmake
ninja-build
ccache
pkg-config
git
clang-format
libfmt-dev
libspdlog-dev
libgtest-dev
libgmock-dev
libbenchmark-dev
liblua5.4-dev
libglm-dev
libicu-dev
nlohmann-json3-dev
libsimdjson-dev
libtinygltf-dev
libtinyobjloader-dev
libstb-dev
libfreetype-dev
fonts-dejavu-core
fonts-inter
fonts-jetbrains-mono
fonts-symbola
fonts-noto-color-emoji
libimgui-dev
imagemagick
libwebp-dev
libtiff-dev
libqoi-dev
libvulkan-dev
mesa-vulkan-drivers
vulkan-validationlayers
xvfb
xauth
libsdl2-dev
libx11-dev
libxtst-dev
glslang-dev
glslang-tools
spirv-tools
spirv-headers
libbullet-dev
libsodium-dev
zlib1g-dev
libavformat-dev
libavcodec-dev
libswresample-dev
libavutil-dev
ffmpeg
libboost1.81-dev
libssl-dev
libcurl4-openssl-dev
ca-certificates
openssl
zenity
xdg-utils
librsvg2-dev
libcairo2-dev
"

if [ "${1:-}" = "fuzz" ]; then
    PACKAGES="$PACKAGES clang-16 libclang-rt-16-dev"
fi
if [ "${1:-}" = "blender" ]; then
    PACKAGES="$PACKAGES blender python3-numpy"
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
