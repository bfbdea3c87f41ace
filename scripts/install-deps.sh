#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is
# missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libsdl2-dev libepoxy-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libegl-dev
  libcli11-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev libopenjp2-7-dev
  libassimp-dev assimp-testmodels
  libmpg123-dev libmp3lame-dev libimgui-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  g++-mingw-w64-i686
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

# The marching-cubes tables come from Debian's libpcl-dev: the build takes the
# one header that holds them out of the package file (apt-get download, no
# install; cmake/MarchingCubesTables.cmake), so apt must know the package.
tables_known=1
if ! compgen -G "/usr/include/pcl-*/pcl/surface/marching_cubes.h" > /dev/null &&
   ! apt-cache show libpcl-dev > /dev/null 2>&1; then
  tables_known=0
fi
[ ${#missing[@]} -eq 0 ] && [ $tables_known -eq 1 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
