#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, Bullet, FreeType, libjpeg-turbo) from Debian's
# source packages with Emscripten, into a prefix named after their versions. Sourced by scripts/build-web,
# which sets: jobs, cache (the folder that keeps prefixes between runs) and emcmake_args.
# On return `prefix` names the finished prefix. A prefix is only ever renamed into place once every
# library in it is installed, so an interrupted build never leaves a half prefix that looks finished.

deps_sources="$root/web/deps/debian-src.sources"
deps_packages=(libsdl2 bullet freetype libjpeg-turbo)

# apt-get against our own source list and lists folder; the machine's apt state is left alone.
deps_apt() {
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/archives/partial"
  apt-get -q -o Dir::Etc::SourceList="$deps_sources" -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt" \
    -o APT::Sandbox::User=root "$@"
}

deps_version() {
  deps_apt_cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -1
}

deps_apt_cache() {
  apt-cache -o Dir::Etc::SourceList="$deps_sources" -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt" "$@"
}

# The key of a prefix: the source versions, the compiler and this recipe.
deps_key() {
  {
    for p in "${deps_packages[@]}"; do echo "$p $(deps_version "$p")"; done
    emcc --version | head -1
    cat "${BASH_SOURCE[0]}"
  } | sha256sum | cut -c1-16
}

# Unpacks the source package $1 below $2 and prints its folder.
deps_unpack() {
  local pkg=$1 into=$2 version
  version=$(deps_version "$pkg")
  mkdir -p "$into"
  (cd "$into" && deps_apt source -qq "$pkg=$version" >/dev/null 2>"$into/$pkg.apt.log") || {
    echo "build-web: could not fetch the source of $pkg $version:" >&2
    cat "$into/$pkg.apt.log" >&2
    return 1
  }
  find "$into" -mindepth 1 -maxdepth 1 -type d -name "${pkg}-*" | head -1
}

# Configures, builds and installs one CMake project into $stage.
deps_cmake() {
  local name=$1 src=$2
  shift 2
  local t0=$SECONDS
  emcmake cmake -S "$src" -B "$work/build-$name" -G Ninja "${emcmake_args[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_PREFIX_PATH="$stage" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.configure.log" 2>&1 ||
    { tail -40 "$work/$name.configure.log" >&2; return 1; }
  cmake --build "$work/build-$name" -j "$jobs" >"$work/$name.build.log" 2>&1 ||
    { tail -40 "$work/$name.build.log" >&2; return 1; }
  cmake --install "$work/build-$name" >"$work/$name.install.log" 2>&1 ||
    { tail -40 "$work/$name.install.log" >&2; return 1; }
  echo "build-web: $name built in $((SECONDS - t0)) s" >&2
}

deps_build_all() {
  local src
  src=$(deps_unpack libsdl2 "$work/src")
  deps_cmake sdl2 "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
  src=$(deps_unpack bullet "$work/src")
  deps_cmake bullet "$src" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
  src=$(deps_unpack freetype "$work/src")
  deps_cmake freetype "$src" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  src=$(deps_unpack libjpeg-turbo "$work/src")
  deps_cmake jpeg "$src" -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON \
    -DWITH_JAVA=OFF
}

deps_prepare() {
  mkdir -p "$cache"
  deps_apt update -qq >"$cache/apt-update.log" 2>&1 ||
    { echo "build-web: apt-get update of the source list failed:" >&2; cat "$cache/apt-update.log" >&2; return 1; }
  local key
  key=$(deps_key)
  prefix="$cache/prefix-$key"
  if [ -f "$prefix/.complete" ]; then
    echo "build-web: libraries from the cache ($prefix)" >&2
    return 0
  fi
  echo "build-web: building the libraries into $prefix" >&2
  work=$(mktemp -d "$cache/work-XXXXXX")
  stage="$work/prefix"
  local t0=$SECONDS
  deps_build_all
  for p in "${deps_packages[@]}"; do echo "$p $(deps_version "$p")"; done >"$stage/.complete"
  rm -rf "$prefix"
  mv "$stage" "$prefix"
  rm -rf "$work"
  echo "build-web: libraries built in $((SECONDS - t0)) s" >&2
}
