# shellcheck shell=bash
# How the web build gets SDL2, SDL2_image, SDL2_mixer, SDL2_ttf, FreeType and HarfBuzz for
# WebAssembly. SDL_ttf shapes text with HarfBuzz as on the desktop, so Arabic letters join.
#
# No Debian package ships these libraries for emscripten, and emscripten's own cache is frozen
# (no ports), so they are built here from Debian's source packages, fetched with `apt-get source`
# through a private apt configuration (its own deb-src line, lists and cache under our cache
# folder; the system's apt sources are not touched). The installed prefix is cached under
#   ${XDG_CACHE_HOME:-~/.cache}/pairtales-web/libs-<key>
# where <key> hashes the source package versions, this recipe, the flags and the emscripten
# version. A prefix is built in a temporary folder next to it and renamed into place only when
# complete, so a half-built prefix is never used; a prefix with another key is simply not found.
#
# Source it from scripts/web; it runs nothing by itself.

PT_WEB_SOURCE_PACKAGES=(libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf freetype harfbuzz)
PT_WEB_LIB_CFLAGS="-O2"
PT_WEB_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/pairtales-web"

# Writes the private apt configuration under $PT_WEB_CACHE/apt and refreshes its source lists.
# A refresh that fails (no network) keeps the lists from last time if there are any.
pt_web_apt_setup() {
  local apt="$PT_WEB_CACHE/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main\n' \
    >"$apt/sources.list"
  cat >"$apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$apt/sources.list";
Dir::Etc::sourceparts "/nonexistent";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
APT::Sandbox::User "$(id -un)";
CONF
  # The lists are refreshed at most once an hour: a second build should not wait on the network.
  if [[ -n "$(find "$apt/lists" -maxdepth 1 -name '*Sources*' -mmin -60 2>/dev/null | head -n1)" ]]; then
    return 0
  fi
  if ! APT_CONFIG="$apt/apt.conf" apt-get update -qq >"$apt/update.log" 2>&1; then
    if compgen -G "$apt/lists/*Sources*" >/dev/null; then
      pt_say "cannot refresh Debian's source lists (see $apt/update.log); using the ones from before"
      return 0
    fi
    pt_say "cannot read Debian's source lists (see $apt/update.log)"
    return 1
  fi
}

# Prints "package version" for each source package, as apt would fetch it now.
pt_web_source_versions() {
  local pkg dsc
  for pkg in "${PT_WEB_SOURCE_PACKAGES[@]}"; do
    dsc="$(APT_CONFIG="$PT_WEB_CACHE/apt/apt.conf" apt-get source --print-uris -qq "$pkg" 2>/dev/null |
      awk '{print $2}' | grep '\.dsc$' | head -n1)"
    if [[ -z "$dsc" ]]; then
      pt_say "Debian has no source package '$pkg' in the lists"
      return 1
    fi
    printf '%s %s\n' "$pkg" "$dsc"
  done
}

# Prints the cache key: a hash of the versions, this file, the flags and the compiler.
pt_web_lib_key() {
  local versions
  versions="$(pt_web_source_versions)" || return 1
  {
    printf '%s\n' "$versions"
    cat "${BASH_SOURCE[0]}"
    printf 'cflags %s\n' "$PT_WEB_LIB_CFLAGS"
    emcc --version 2>/dev/null | head -n1
  } | sha256sum | cut -c1-16
}

# Configures, builds and installs one CMake project into a prefix with emscripten.
pt_web_cmake_install() {
  local src="$1" build="$2" prefix="$3"
  shift 3
  emcmake cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS_RELEASE="$PT_WEB_LIB_CFLAGS" -DCMAKE_CXX_FLAGS_RELEASE="$PT_WEB_LIB_CFLAGS" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 &&
    cmake --build "$build" -j "${PT_WEB_JOBS:-4}" >>"$build.log" 2>&1 &&
    cmake --install "$build" >>"$build.log" 2>&1
}

# Builds every library into $1 (an empty prefix) from sources fetched into $2.
pt_web_build_libs_into() {
  local prefix="$1" work="$2" pkg dir
  (cd "$work" && APT_CONFIG="$PT_WEB_CACHE/apt/apt.conf" apt-get source -qq "${PT_WEB_SOURCE_PACKAGES[@]}" \
    >"$work/source.log" 2>&1) || { pt_say "apt-get source failed (see $work/source.log)"; return 1; }
  src_of() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1; }

  local -A opts=(
    [libsdl2]="-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF"
    [freetype]="-DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON"
    [libsdl2-image]="-DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
      -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF \
      -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF \
      -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_PNG=ON"
    [libsdl2-mixer]="-DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF \
      -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
      -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON"
    # One thread on the page: no pthreads (their objects would not link with the game's); no
    # subsetter and no tools.
    [harfbuzz]="-DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON"
    [libsdl2-ttf]="-DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON"
  )
  # FreeType first (without HarfBuzz: the two would need each other), then HarfBuzz on it,
  # then SDL_ttf on both. HarfBuzz has no locks (one thread) and is lean: shaping only, the
  # glyphs and metrics come from FreeType. That halves what it adds to the game (about 110 KB
  # gzipped rather than 220).
  local -a extra
  for pkg in libsdl2 freetype harfbuzz libsdl2-image libsdl2-mixer libsdl2-ttf; do
    dir="$(src_of "$pkg")"
    [[ -n "$dir" ]] || { pt_say "no unpacked source for $pkg in $work"; return 1; }
    pt_say "building $pkg for the web ($(basename "$dir"))"
    extra=()
    [[ "$pkg" == harfbuzz ]] && extra=("-DCMAKE_CXX_FLAGS=-DHB_NO_MT -DHB_LEAN -DHB_MINI")
    # shellcheck disable=SC2086  # the option strings above are lists of words
    pt_web_cmake_install "$dir" "$work/build-$pkg" "$prefix" ${opts[$pkg]} "${extra[@]}" ||
      { pt_say "building $pkg failed; the log: $work/build-$pkg.log"; return 1; }
  done
}

# Prints the path of a complete library prefix, building it first when the cache lacks it.
pt_web_libs() {
  local key final tmp
  pt_web_apt_setup || return 1
  key="$(pt_web_lib_key)" || return 1
  final="$PT_WEB_CACHE/libs-$key"
  if [[ -f "$final/.complete" ]]; then
    printf '%s\n' "$final"
    return 0
  fi
  pt_say "building the web libraries into $final (a few minutes, once)"
  tmp="$(mktemp -d "$PT_WEB_CACHE/.libs-$key.XXXXXX")"
  mkdir -p "$tmp/prefix" "$tmp/work"
  if ! pt_web_build_libs_into "$tmp/prefix" "$tmp/work"; then
    pt_say "the failed build stays in $tmp for a look; delete it when done"
    return 1
  fi
  touch "$tmp/prefix/.complete"
  # Rename into place; if another build got there first, its prefix is as good as ours.
  if ! mv -T "$tmp/prefix" "$final" 2>/dev/null && [[ ! -f "$final/.complete" ]]; then
    pt_say "cannot move the libraries into $final"
    return 1
  fi
  rm -rf "$tmp"
  printf '%s\n' "$final"
}
