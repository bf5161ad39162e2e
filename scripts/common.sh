# Shared by ./run and ./test: installs missing Debian packages and configures
# the builds once. Sourced, not run.

HL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages the runtime, the toolkit, the demo game's build, the tests and the
# benchmarks need.
HL_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libsdl2-dev libx11-dev libxext-dev libgl-dev libgl1-mesa-dri libopenal-dev libopenal1 libvorbis-dev
  libfreetype-dev libpng-dev fonts-dejavu-core libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick libjpeg-turbo-progs libjpeg62-turbo-dev sox vorbis-tools espeak-ng)
HL_TEST_PACKAGES=(xvfb xauth xdotool x11-utils imagemagick libjpeg-turbo-progs giflib-tools
  vorbis-tools sox lua5.4 desktop-file-utils appstream man-db dpkg-dev xfonts-base)

hl_install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${sudo[@]}" apt-get update && "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# hl_configure <build dir> [cmake options...]: configures once, then only
# when the cache is missing (later builds reconfigure themselves as needed).
hl_configure() {
  local dir=$1
  shift
  if [ ! -f "$HL_ROOT/$dir/build.ninja" ]; then
    cmake -S "$HL_ROOT" -B "$HL_ROOT/$dir" -G Ninja "$@"
  fi
}

hl_configure_main() {
  hl_configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHL_WERROR=ON
}
