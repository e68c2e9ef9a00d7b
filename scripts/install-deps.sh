#!/bin/sh
# Installs every Debian package the project builds, tests, benchmarks and fuzzes with.
# Idempotent and silent when everything is already present. As root it runs apt-get itself;
# otherwise it prints the exact command to run and fails.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config ccache git python3
clang libclang-rt-14-dev clang-format
libgtest-dev libgmock-dev libbenchmark-dev
zlib1g-dev
libsdl2-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk
libpng-dev libjpeg62-turbo-dev
libvorbis-dev libsndfile1-dev
libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
libfluidsynth-dev timgm6mb-soundfont libasound2-dev
sox vorbis-tools ffmpeg python3-mido
libcurl4-openssl-dev
libpixman-1-dev
xvfb
"

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $p" ;;
    esac
done

[ -z "$missing" ] && exit 0

cmd="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run:" >&2
    echo "  sudo apt-get update && sudo $cmd" >&2
    exit 1
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null
