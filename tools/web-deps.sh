#!/usr/bin/env bash
# Builds SDL2, Bullet, yaml-cpp and SQLite for the browser with emscripten, from the Debian
# sources tools/setup.sh --web unpacked, into BUILD/deps/prefix. Each library once per build
# folder (a stamp marks it done).
#   tools/web-deps.sh BUILD JOBS
set -euo pipefail
build="$(realpath -m "${1:-build-web}")"
jobs="${2:-4}"
src="${WEB_DEPS:-$build/deps/src}"
prefix="$build/deps/prefix"
work="$build/deps/work"
mkdir -p "$prefix" "$work"
# Debian's emcc finds its own node modules only there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

unpacked() { find "$src/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1; }
# WEB_DEPS_ONLY="bullet sqlite3" builds only those (the others are taken as done).
done_stamp() {
  [ -f "$prefix/$1.done" ] && return 0
  [ -n "${WEB_DEPS_ONLY:-}" ] && [[ " $WEB_DEPS_ONLY " != *" $1 "* ]]
}

cmake_lib() {  # name, then cmake options
  local name="$1"; shift
  done_stamp "$name" && return 0
  echo "web-deps: building $name"
  rm -rf "$work/$name"
  emcmake cmake -S "$(unpacked "$name")" -B "$work/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 ||
    { tail -30 "$work/$name.log"; exit 1; }
  cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 || { tail -30 "$work/$name.log"; exit 1; }
  cmake --install "$work/$name" >>"$work/$name.log" 2>&1 || { tail -30 "$work/$name.log"; exit 1; }
  touch "$prefix/$name.done"
}

cmake_lib libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
cmake_lib bullet -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_EXTRAS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
  -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_DOUBLE_PRECISION=OFF
cmake_lib yaml-cpp -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF

# SQLite: its one-file form is generated on the host (with tclsh), then compiled with emcc.
if ! done_stamp sqlite3; then
  echo "web-deps: building sqlite3"
  rm -rf "$work/sqlite3" && mkdir -p "$work/sqlite3"
  (cd "$work/sqlite3" && "$(unpacked sqlite3)/configure" --disable-tcl >"$work/sqlite3.log" 2>&1 &&
    make -j "$jobs" sqlite3.c >>"$work/sqlite3.log" 2>&1) || { tail -30 "$work/sqlite3.log"; exit 1; }
  emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -c "$work/sqlite3/sqlite3.c" -o "$work/sqlite3/sqlite3.o"
  mkdir -p "$prefix/include" "$prefix/lib"
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3/sqlite3.o"
  cp "$work/sqlite3/sqlite3.h" "$prefix/include/"
  touch "$prefix/sqlite3.done"
fi
