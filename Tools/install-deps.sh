#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the
# fuzzers need. Non-interactive and idempotent: packages already present are
# left alone, so a second run costs one 'apt-get update' at most.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build g++ clang libclang-rt-14-dev lld pkg-config python3
  # the shader language's scanner and grammar, generated at build time
  flex bison
  # the GLSL compiler the data-folder writer checks a game's shader programs with
  glslang-tools
  # test and benchmark frameworks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # engine dependencies
  zlib1g-dev libssl-dev lzma-dev libcurl4-openssl-dev libsparsehash-dev
  libpng-dev libjpeg-dev libfreetype-dev fonts-dejavu-core libogg-dev libvorbis-dev libtheora-dev
  libstb-dev libv4l-dev
  # Box2D's source package (apt-get source unpacks it), built by Tools/build-box2d.sh
  dpkg-dev
  # the physics kit: Bullet, single precision (pkg-config "bullet")
  libbullet-dev
  # the audio kit's decoders (MPEG audio, tracker modules, WAV) and the sound writer's encoders
  libmpg123-dev libopenmpt-dev libsndfile1-dev
  # the network transport: ENet (pkg-config "libenet") and libsodium for sealed connections
  libenet-dev libsodium-dev
  # the Windows layer's desktop backend and its tests (a virtual X server, key events sent to it)
  libsdl2-dev libx11-dev libxtst-dev xvfb
  # OpenGL contexts and the OpenGL ES libraries: EGL and Mesa's drivers (software rendering, no display needed)
  libegl-dev libgles-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  # the polygon tessellator of tight sprite meshes (GLU)
  libglu1-mesa-dev
  # the scripting runtime (Mono 6.8 with its 4.5 class libraries) and the C# compiler
  libmono-2.0-dev mono-runtime mono-mcs libmono-corlib4.5-cil libmono-system4.0-cil
  # references used only by tests and benchmarks
  libeigen3-dev libglm-dev libmimalloc-dev libjemalloc-dev libboost-dev libtbb-dev libmeshoptimizer-dev
  # the texture decoders' benchmark peer
  libsquish-dev
  # the navigation library's benchmark peer (bench/ only)
  librecast-dev
  # the movie textures' YUV conversion benchmark peer (bench/ only)
  libyuv-dev
  # the player benchmarks' peak memory (/usr/bin/time) and core pinning (taskset)
  time util-linux
  # the outside check of the Direct3D 11 bytecode builder's containers (tests only)
  vkd3d-compiler spirv-tools
  # the network services' DNS test: res_query answered from a hosts file
  libresolv-wrapper
  # the player benchmarks' peer for the physics level: Godot 3.2 headless
  godot3-server
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
else
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q </dev/null
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

# The engine's copy of Box2D, built from Debian's source package outside the tree.
bash "$(dirname "${BASH_SOURCE[0]}")/build-box2d.sh"
