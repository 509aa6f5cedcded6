#!/usr/bin/env bash
# Builds SDL2, Bullet, yaml-cpp, libyaml and SQLite for the browser with emscripten, from the Debian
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

fail() { tail -30 "$work/$1.log"; exit 1; }

# CMAKE_LIB_TARGETS="a b" builds only those targets, and then the caller installs them.
cmake_lib() {  # name, then cmake options
  local name="$1"; shift
  done_stamp "$name" && return 0
  echo "web-deps: building $name"
  rm -rf "$work/$name"
  emcmake cmake -S "$(unpacked "$name")" -B "$work/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 || fail "$name"
  if [ -n "${CMAKE_LIB_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$work/$name" -j "$jobs" --target $CMAKE_LIB_TARGETS >>"$work/$name.log" 2>&1 || fail "$name"
    return 0
  fi
  cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 || fail "$name"
  cmake --install "$work/$name" >>"$work/$name.log" 2>&1 || fail "$name"
  touch "$prefix/$name.done"
}

# SDL with the parts the game uses (video, events, audio, joysticks and controllers, timers,
# opening a link) and no threads. Its 160 configure checks each link a program with emcc
# (4 minutes in all); emscripten 3.1.6's answers to them seed the cache when the versions match.
sdl_seed=()
if [ "$(emcc -dumpversion 2>/dev/null)" = 3.1.6 ] && [[ "$(unpacked libsdl2)" == *2.26.5* ]]; then
  sdl_seed=(-C "$(cd "$(dirname "$0")" && pwd)/web-sdl2-checks.cmake")
fi
cmake_lib libsdl2 "${sdl_seed[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF \
  -DSDL_RENDER=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF \
  -DSDL_OFFSCREEN=OFF -DSDL_DISKAUDIO=OFF

# Bullet: only the three libraries the game links, with their headers as Bullet installs them.
if ! done_stamp bullet; then
  CMAKE_LIB_TARGETS="LinearMath BulletCollision BulletDynamics" cmake_lib bullet \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_PYBULLET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_DOUBLE_PRECISION=OFF
  bsrc="$(unpacked bullet)/src"
  mkdir -p "$prefix/include/bullet" "$prefix/lib"
  cp "$bsrc/btBulletCollisionCommon.h" "$bsrc/btBulletDynamicsCommon.h" "$prefix/include/bullet/"
  (cd "$bsrc" && find LinearMath BulletCollision BulletDynamics -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  for l in LinearMath BulletCollision BulletDynamics; do cp "$work/bullet/src/$l/lib$l.a" "$prefix/lib/"; done
  touch "$prefix/bullet.done"
fi
cmake_lib yaml-cpp -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
# libyaml: the C library alone (its tests are separate programs), a few seconds.
cmake_lib libyaml -DBUILD_TESTING=OFF -DINSTALL_CMAKE_DIR=lib/cmake/yaml

# SQLite: its one-file form is generated on the host (with tclsh), then compiled with emcc.
if ! done_stamp sqlite3; then
  echo "web-deps: building sqlite3"
  rm -rf "$work/sqlite3" && mkdir -p "$work/sqlite3"
  (cd "$work/sqlite3" && "$(unpacked sqlite3)/configure" --disable-tcl >"$work/sqlite3.log" 2>&1 &&
    make -j "$jobs" sqlite3.c >>"$work/sqlite3.log" 2>&1) || fail sqlite3
  emcc -O2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -c "$work/sqlite3/sqlite3.c" -o "$work/sqlite3/sqlite3.o"
  mkdir -p "$prefix/include" "$prefix/lib"
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3/sqlite3.o"
  cp "$work/sqlite3/sqlite3.h" "$prefix/include/"
  touch "$prefix/sqlite3.done"
fi
