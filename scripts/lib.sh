# shellcheck shell=bash
# Shared helpers for scripts/test and scripts/play. Source it; it runs nothing by itself.
#
# pt_ensure_packages: makes sure the Debian packages the build, the tests and the asset
# tools need are installed; installs the missing ones as root, or through `sudo -n` when
# sudo needs no password; otherwise prints the command to run and returns 1.
#
# Environment:
#   PAIRTALES_DRY_RUN=1          print the apt-get commands instead of running them
#   PAIRTALES_EXTRA_PACKAGES=..  more package names (space separated) to require; handy for
#                                trying the install path with a package that is not there

# The one list of what a machine needs. The build uses CMake's default generator (make),
# so ninja is not here.
PT_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  librsvg2-bin espeak-ng fonts-dejavu-core ffmpeg
  fonts-noto-core fonts-noto-cjk python3-fonttools
  xvfb xauth xdotool x11-utils libx11-dev
  desktop-file-utils appstream lintian
  clang libclang-rt-14-dev
)

# Prints a message on standard error, prefixed so it is clear which tool speaks.
pt_say() {
  printf 'pairtales: %s\n' "$*" >&2
}

# Runs a command, or only prints it when PAIRTALES_DRY_RUN=1.
pt_run() {
  if [[ "${PAIRTALES_DRY_RUN:-0}" == 1 ]]; then
    printf 'dry run: %s\n' "$*" >&2
    return 0
  fi
  "$@"
}

# What the web build needs on top (scripts/web): emscripten and its helpers, ninja for the
# libraries built from Debian's source packages, dpkg-dev to unpack them, vorbis-tools to make
# the Ogg sounds, optipng to pack the sprites' PNG tighter (losslessly), zopfli for the site's
# gzipped copies (web/precompress.py), and chromium for the browser tests. node and npm come
# with emscripten's nodejs.
PT_WEB_PACKAGES=(
  emscripten binaryen node-acorn ninja-build dpkg-dev vorbis-tools optipng zopfli chromium
  # The browser tests' other engines: Firefox (driven over WebDriver BiDi) and WebKit (its
  # WebDriver and the MiniBrowser it drives, under Xvfb).
  firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0
)

# Installs whatever of the named packages (default: PT_PACKAGES), and PAIRTALES_EXTRA_PACKAGES,
# is missing. Returns 0 when everything is there afterwards, 1 when it cannot be installed.
pt_ensure_packages() {
  local -a wanted=("${PT_PACKAGES[@]}") extra=() missing=() sudo=()
  local pkg status
  if (($# > 0)); then
    wanted=("$@")
  fi
  if [[ -n "${PAIRTALES_EXTRA_PACKAGES:-}" ]]; then
    read -r -a extra <<<"${PAIRTALES_EXTRA_PACKAGES}"
    wanted+=("${extra[@]}")
  fi
  for pkg in "${wanted[@]}"; do
    # Package names only; anything else would end up on an apt-get command line.
    if [[ ! "$pkg" =~ ^[a-z0-9][a-z0-9+.-]+$ ]]; then
      pt_say "not a Debian package name: '$pkg'"
      return 1
    fi
  done
  if ! command -v dpkg-query >/dev/null 2>&1; then
    pt_say "dpkg-query not found: these scripts install packages on Debian or Ubuntu only."
    pt_say "elsewhere install the equivalents of: ${wanted[*]}"
    return 1
  fi

  for pkg in "${wanted[@]}"; do
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    if [[ "$status" != "install ok installed" ]]; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    pt_say "build packages: all ${#wanted[@]} installed"
    return 0
  fi

  if ((EUID == 0)); then
    sudo=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true >/dev/null 2>&1; then
    sudo=(sudo -n)
  else
    pt_say "missing packages: ${missing[*]}"
    pt_say "cannot install them: not root, and sudo is absent or asks for a password. Run as root:"
    printf '  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends %s\n' \
      "${missing[*]}" >&2
    return 1
  fi

  pt_say "installing missing packages: ${missing[*]}"
  if ! pt_run "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update; then
    pt_say "apt-get update failed"
    return 1
  fi
  if ! pt_run "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"; then
    pt_say "apt-get install failed for: ${missing[*]}"
    return 1
  fi
  return 0
}
