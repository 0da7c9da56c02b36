# shellcheck shell=bash
# The setup's machinery, sourced by scripts/bootstrap and scripts/bootstrap-cross
# (and by the tests that use their cache): Debian packages installed once,
# source packages read from Debian suites apart from the machine's own apt
# state, and one recipe per library that builds it into a cache prefix with
# the toolchain of the target at hand. Defines variables and functions only.
#
# Adding a library: write a recipe `build_NAME DIR [ARG...]` that builds the
# unpacked source tree DIR into "$prefix" (build_cmake does for a plain CMake
# project), then call
#   build_from_source PACKAGE VERSION SUITE build_NAME [ARG...]
# with a version from own_suite_version or a pin.

cache_root="${POMKI_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pomki-deps}"
jobs="${POMKI_JOBS:-$(nproc)}"
deps_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mingw_toolchain="$deps_root/cmake/mingw-w64-x86_64.cmake"
# The machine's own suite, whose sources match the libraries it has installed.
own_suite="$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-bookworm}")"
# The prefix being built into; the scripts set it.
prefix="${prefix:-}"
# What is being built for: empty for this machine, else windows, web or linux
# (this machine's compilers, for the static release libraries).
target="${target:-}"

log() { printf '[%s] %s\n' "${0##*/}" "$*" >&2; }

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# Installs those of the given Debian packages that are missing.
install_apt_packages() {
  local missing=() p
  for p in "$@"; do
    # nodejs may come from elsewhere and npm be bundled with it
    if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
    if [ "$p" = nodejs ] && command -v node >/dev/null; then continue; fi
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    log "installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  fi
}

# ---- source packages

# The archive address of the machine's own Debian entry, so nothing here names a host.
debian_archive_uri() {
  local uri
  uri=$(grep -hE '^\s*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null \
        | awk '{print $2}' | grep -v -- '-security' | head -n 1 || true)
  if [ -z "$uri" ]; then
    uri=$(grep -hE '^\s*deb\s' /etc/apt/sources.list 2>/dev/null \
          | awk '{print $2}' | grep -v -- '-security' | head -n 1 || true)
  fi
  [ -n "$uri" ] || { log "no Debian archive found in the apt configuration"; exit 1; }
  printf '%s' "$uri"
}

# apt-get and apt-cache over one suite's source index, kept in the cache and
# apart from the machine's own apt state; apt checks the signed release files.
apt_suite_options() {
  local aptdir="$cache_root/apt-$1"
  printf '%s\n' -o "Dir::Etc::SourceList=$aptdir/sources.list" -o "Dir::Etc::SourceParts=-" \
    -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir" -o "APT::Sandbox::User=root"
}

# Reads the source index of each given suite, once a run.
updated_suites=" "
update_suite() {
  local suite aptdir opts
  for suite in "$@"; do
    case "$updated_suites" in *" $suite "*) continue ;; esac
    aptdir="$cache_root/apt-$suite"
    mkdir -p "$aptdir/lists/partial" "$aptdir/archives/partial"
    cat >"$aptdir/sources.list" <<SRC
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_archive_uri) $suite main
SRC
    mapfile -t opts < <(apt_suite_options "$suite")
    apt-get "${opts[@]}" update -qq >&2
    updated_suites+="$suite "
  done
}

# The versions of a source package that one suite offers, one a line.
suite_versions() {
  local name="$1" suite="$2"
  local opts; mapfile -t opts < <(apt_suite_options "$suite")
  apt-cache "${opts[@]}" madison "$name" 2>/dev/null \
    | awk -F'|' '$3 ~ /Sources/ { gsub(/ /, "", $2); print $2 }'
}

# The newest of the versions on standard input (Debian ordering).
newest_version() {
  local best="" v
  while read -r v; do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
  done
  printf '%s' "$best"
}

# The newest version of a source package in the machine's own suite.
own_suite_version() {
  update_suite "$own_suite"
  local version; version="$(suite_versions "$1" "$own_suite" | newest_version)"
  [ -n "$version" ] || { log "$own_suite offers no $1 source"; exit 1; }
  printf '%s' "$version"
}

# Downloads and unpacks one source package; dpkg-source checks every piece
# against the signed index.
fetch_source() {
  local name="$1" version="$2" suite="$3" dest="$4"
  update_suite "$suite"
  mkdir -p "$dest"
  local opts; mapfile -t opts < <(apt_suite_options "$suite")
  (cd "$dest" && apt-get "${opts[@]}" source -qq "$name=$version" >&2)
}

# Fetches and unpacks one source package into the prefix's scratch folder,
# runs the recipe in the unpacked tree, and notes the version in the prefix's
# .versions file.
#   build_from_source PACKAGE VERSION SUITE RECIPE [ARG...]
build_from_source() {
  local package="$1" version="$2" suite="$3" recipe="$4"; shift 4
  local src dir
  src="$cache_root/src/$(basename "$prefix")/$package"
  log "building $package $version${target:+ for $target}"
  rm -rf "$src"
  fetch_source "$package" "$version" "$suite" "$src"
  dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d | head -n 1)"
  "$recipe" "$dir" "$@"
  mkdir -p "$prefix"
  { grep -v "^$package " "$prefix/.versions" 2>/dev/null || true; printf '%s %s\n' "$package" "$version"; } \
    >"$prefix/.versions.new"
  mv "$prefix/.versions.new" "$prefix/.versions"
}

# ---- toolchains

# The C compiler, C++ compiler and archiver of the target.
target_tools() {
  case "$target" in
    windows) printf '%s\n' x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-ar ;;
    web) printf '%s\n' emcc em++ emar ;;
    *) printf '%s\n' gcc g++ ar ;;
  esac
}

# Configures and builds a CMake project for the target, Release, installing
# into the prefix; libraries already in the prefix are found there.
cmake_build() {
  local dir="$1"; shift
  local configure
  case "$target" in
    windows) configure=(cmake -DCMAKE_TOOLCHAIN_FILE="$mingw_toolchain" -DCMAKE_FIND_ROOT_PATH="$prefix") ;;
    web) configure=(emcmake cmake) ;;
    *) configure=(cmake -DCMAKE_PREFIX_PATH="$prefix") ;;
  esac
  "${configure[@]}" -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >&2
  cmake --build "$dir/build" -j "$jobs" >&2
}

# ---- recipes: each builds the unpacked tree $1 into the prefix

# A CMake project with the given options.
build_cmake() {
  cmake_build "$@"
  cmake --install "$1/build" >&2
}

# raylib with the given options, refused if its own screenshot key survived.
build_raylib() {
  local dir="$1"
  cmake_build "$@"
  # A raylib whose config.h stopped honouring the flag would still take F12.
  if grep -qa 'screenshot%03i' "$dir/build/raylib/libraylib.a"; then
    log "raylib ${raylib_version:-} still has its own screenshot key; its build options need a look"
    exit 1
  fi
  cmake --install "$dir/build" >&2
}

# Lua compiled as C++, as the native liblua5.4-c++.a is, so that script errors
# unwind C++ frames; every library source but the two programs. Further
# arguments are compiler flags.
build_lua() {
  local dir="$1"; shift
  local cc cxx ar flags=("$@")
  { read -r cc; read -r cxx; read -r ar; } < <(target_tools)
  # Lua raises errors as C++ exceptions, which emscripten leaves uncatchable
  # unless asked.
  if [ "$target" = web ]; then flags+=(-fexceptions); fi
  # Debian's build writes this header; the module paths it names are unused,
  # since the engine loads no native modules.
  printf '#define DEB_HOST_MULTIARCH "%s"\n' "${target:-native}" >"$dir/src/lua5.4-deb-multiarch.h"
  local obj="$dir/obj" f; mkdir -p "$obj"
  local sources=()
  for f in "$dir"/src/*.c; do
    case "$(basename "$f")" in lua.c|luac.c) ;; *) sources+=("$f") ;; esac
  done
  # xargs fails when any compile does.
  # shellcheck disable=SC2016 # the inner shell expands these
  printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c \
    'cxx="$1" src="$2" obj="$3"; shift 3; "$cxx" -x c++ -O2 -DLUA_COMPAT_5_3 "$@" -c "$src" -o "$obj/$(basename "$src" .c).o"' \
    sh "$cxx" {} "$obj" "${flags[@]}" >&2
  # With link-time optimisation the library is optimised as a whole here,
  # into one plain object, so whatever links it needs no LTO step of its own.
  local objects=("$obj"/*.o)
  if printf '%s\n' "${flags[@]}" | grep -q '^-flto'; then
    "$cxx" -r -flinker-output=nolto-rel -O2 "${flags[@]}" "${objects[@]}" -o "$dir/lua.o" >&2
    objects=("$dir/lua.o")
  fi
  mkdir -p "$prefix/lib" "$prefix/include/lua5.4"
  rm -f "$prefix/lib/liblua5.4-c++.a"
  "$ar" rcs "$prefix/lib/liblua5.4-c++.a" "${objects[@]}"
  cp "$dir"/src/{lua.h,luaconf.h,lualib.h,lauxlib.h,lua.hpp,lua5.4-deb-multiarch.h} "$prefix/include/lua5.4/"
}

# giflib, the GIF encoder of the capture hotkeys: its library sources alone
# (the Makefile's SOURCES), compiled as C into a static library.
build_giflib() {
  local dir="$1" cc cxx ar
  { read -r cc; read -r cxx; read -r ar; } < <(target_tools)
  local names; names="$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$dir/Makefile" | sed -n 's/^SOURCES *= *//p')"
  [ -n "$names" ] || { log "giflib: no SOURCES line in its Makefile"; exit 1; }
  local obj="$dir/obj" f; mkdir -p "$obj"
  for f in $names; do
    "$cc" -O2 -I"$dir" -c "$dir/$f" -o "$obj/${f%.c}.o" >&2
  done
  mkdir -p "$prefix/lib" "$prefix/include"
  rm -f "$prefix/lib/libgif.a"
  "$ar" rcs "$prefix/lib/libgif.a" "$obj"/*.o
  cp "$dir/gif_lib.h" "$prefix/include/"
}

# curl as a static library with OpenSSL and zlib and nothing else.
build_curl() {
  local dir="$1"
  # The certificate store of Debian and its derivatives, with the folder form
  # that most other distributions also provide.
  (cd "$dir" && autoreconf -fi >&2 && ./configure --prefix="$prefix" --disable-shared --enable-static \
     --with-pic --with-openssl --with-zlib --without-libpsl --without-libidn2 --without-nghttp2 \
     --without-nghttp3 --without-ngtcp2 --without-brotli --without-zstd --without-libssh2 \
     --without-librtmp --without-gssapi --disable-ldap --disable-ldaps --disable-manual \
     --disable-docs --without-libgsasl \
     --with-ca-bundle=/etc/ssl/certs/ca-certificates.crt --with-ca-path=/etc/ssl/certs >&2 \
   && make -j "$jobs" -C lib >&2 && make -C lib install >&2 && make -C include install >&2)
  # Debian's last flavour patch names the library after NSS whatever it links;
  # this one links OpenSSL.
  local a
  for a in "$prefix"/lib/libcurl-*.a; do [ -f "$a" ] && mv "$a" "$prefix/lib/libcurl.a"; done
  rm -f "$prefix"/lib/libcurl*.la
}

# libarchive as a static library with zlib and nothing else.
build_libarchive() {
  local dir="$1" off=() opt
  for opt in OPENSSL NETTLE MBEDTLS LIBB2 LZ4 LZO LZMA ZSTD BZip2 LIBXML2 EXPAT PCREPOSIX PCRE2POSIX \
             LIBGCC CNG TAR CPIO CAT UNZIP XATTR ACL ICONV TEST COVERAGE WERROR; do
    off+=("-DENABLE_$opt=OFF")
  done
  build_cmake "$dir" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DENABLE_ZLIB=ON "${off[@]}"
  # Its static library installs beside a shared one only when both are built.
  rm -f "$prefix"/lib/libarchive.so*
}
