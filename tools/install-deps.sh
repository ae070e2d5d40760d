#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Halvir. Idempotent: when every
# package is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake g++ ninja-build pkg-config patch
  # The layering checker (tools/check_layers.py, run by the tests).
  python3
  libgtest-dev libgmock-dev libbenchmark-dev
  # ICU: the platform layer's locale family, and the generator of the Unicode tables (tools/).
  libicu-dev
  # Peers that tests and benchmarks compare with: liblzf (block format), OpenSSL (MD5 speed),
  # libxml2 (HTML scanning speed), gumbo (HTML parsing speed), RapidJSON (header-only, JSON speed).
  liblzf-dev libssl-dev libxml2-dev libgumbo-dev rapidjson-dev
  # SQLite: the storage engine's speed peer.
  libsqlite3-dev
  # Shared compile cache (used when present).
  ccache
  # Second compiler: the engine builds with clang too (libFuzzer targets need it).
  clang libclang-rt-14-dev
  # The linker of the test programs (faster than the default one on the sanitizer builds).
  lld
  # Platform layer: drawing, fonts and text, windows.
  libcairo2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libfribidi-dev
  libpolyclipping-dev libx11-dev libxcursor-dev libxfixes-dev libxkbcommon-dev libxrender-dev libxext-dev
  libxi-dev xvfb xauth x11-apps
  # Input injected into Xvfb by the tests (XTEST); keys and the desktop clipboard in the X11 tests.
  libxtst-dev xdotool xclip
  # File and folder dialogs of scripts under X11 (optional: without it they read as cancelled).
  zenity
  # Fonts the shipped fontconfig configuration maps the Windows family names to.
  fonts-dejavu-core fonts-liberation2 fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # Images: decoders and encoders, and an independent reader for the tests.
  libpng-dev libjpeg62-turbo-dev libwebp-dev libtiff-dev libgif-dev imagemagick
  # Resources and networking: ZIP and gzip, the event loop, TLS (openssl makes test certificates).
  zlib1g-dev libminizip-dev libuv1-dev libmbedtls-dev openssl
  # Scripts' network and sound: the HTTP client over libcurl, audio decoding and output.
  libcurl4-openssl-dev libsndfile1-dev libasound2-dev
  # Printing: reading the PDF files the virtual printer writes back as text and pictures (tests).
  poppler-utils
  # Spell checking.
  libhunspell-dev hunspell-en-us
  # Lottie animations.
  librlottie-dev
  # Video elements: GStreamer decodes files (WebM's VP8 and VP9 from the good plugins); the tools
  # make the test clips.
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-tools
  # Benchmark peers.
  libfast-float-dev liblitehtml-dev
  # SVG decoding speed peer.
  librsvg2-dev
)
# QuickJS arrives through npm; a machine that already has a Node.js of its own keeps it.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
