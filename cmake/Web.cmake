# The browser and node build (emcmake cmake ..., see `make web`): the packages the desktop
# finds are stood in for by the libraries tools/web-deps.sh built from Debian's sources
# into WEB_DEPS_PREFIX, the header-only ones are Debian's own, and GL comes from WebGL2.
set(WEB_DEPS_PREFIX "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "The dependencies built for the web")
set(DW_WEB_DIR ${CMAKE_SOURCE_DIR}/app/web)
if(NOT EXISTS ${WEB_DEPS_PREFIX}/sqlite3.done)
  message(FATAL_ERROR "no web dependencies in ${WEB_DEPS_PREFIX}: run tools/web-deps.sh (make web does)")
endif()

# The programs run in node with the machine's files (tests read scenes and fixtures, write
# temporary stores); exceptions are caught, as on the desktop.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576)

function(dw_web_imported name)
  cmake_parse_arguments(W "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${W_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${W_LIBS}")
endfunction()

# Debian's header-only libraries, each through a folder of its own so that /usr/include
# itself (the host's C library) never comes before emscripten's.
set(DW_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir glm CLI)
  file(MAKE_DIRECTORY ${DW_HOST_HEADERS}/${dir})
  if(NOT EXISTS ${DW_HOST_HEADERS}/${dir}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${DW_HOST_HEADERS}/${dir}/${dir} SYMBOLIC)
  endif()
endforeach()
dw_web_imported(glm::glm INCLUDES ${DW_HOST_HEADERS}/glm)
dw_web_imported(CLI11::CLI11 INCLUDES ${DW_HOST_HEADERS}/CLI)
dw_web_imported(Threads::Threads)

set(P ${WEB_DEPS_PREFIX})
dw_web_imported(SQLite::SQLite3 INCLUDES ${P}/include LIBS ${P}/lib/libsqlite3.a)
dw_web_imported(yaml-cpp INCLUDES ${P}/include LIBS ${P}/lib/libyaml-cpp.a)
dw_web_imported(PkgConfig::LIBYAML INCLUDES ${P}/include LIBS ${P}/lib/libyaml.a)
dw_web_imported(PkgConfig::BULLET INCLUDES ${P}/include/bullet
  LIBS "${P}/lib/libBulletDynamics.a;${P}/lib/libBulletCollision.a;${P}/lib/libLinearMath.a")
dw_web_imported(PkgConfig::SDL2 INCLUDES ${P}/include/SDL2 LIBS ${P}/lib/libSDL2.a)
dw_web_imported(PkgConfig::EPOXY INCLUDES ${DW_WEB_DIR}/shim/gl LIBS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")

# Where the standard library has no <coroutine>, the shim that names its experimental one.
include(CheckIncludeFileCXX)
check_include_file_cxx(coroutine DW_HAVE_COROUTINE)
if(NOT DW_HAVE_COROUTINE)
  include_directories(BEFORE SYSTEM ${DW_WEB_DIR}/shim/std)
  add_compile_options(-Wno-deprecated-experimental-coroutine)  # the shim's names, said once
endif()

# googletest from Debian's own sources (libgtest-dev ships them).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# After the desktop's targets: node's flags for the headless program and the suites, and
# the page itself.
# The page carries the font the desktop finds in the system's font folders (fonts-dejavu-core).
find_file(DW_WEB_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

function(dw_web_targets)
  foreach(t dogwatch-sim test_engine test_game test_e2e)
    if(TARGET ${t})
      target_link_options(${t} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/cmake/NodeEnv.js"
        "SHELL:--js-library ${CMAKE_SOURCE_DIR}/cmake/NodeFs.js")
      set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/NodeEnv.js ${CMAKE_SOURCE_DIR}/cmake/NodeFs.js)
    endif()
  endforeach()
  # The linker's -O3 (wasm-opt) takes a minute a program and gains node's runs little.
  target_link_options(dogwatch-sim PRIVATE -O1)
  # The suites' own sources are compiled and linked at -O1; the engine and the game under test
  # are the page's, at -O3.
  foreach(t test_engine test_game test_e2e)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -O1)
      target_link_options(${t} PRIVATE -O1)
    endif()
  endforeach()
  add_executable(dogwatch-web ${DW_WEB_DIR}/main.cpp)
  target_link_libraries(dogwatch-web PRIVATE dogwatch_window)
  set_target_properties(dogwatch-web PROPERTIES OUTPUT_NAME dogwatch SUFFIX .js)
  target_link_options(dogwatch-web PRIVATE -lidbfs.js
    # SDL's sound asks for these JS helpers (a file: make would eat the dollar signs).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${DW_WEB_DIR}/library-funcs.json
    -sEXPORTED_RUNTIME_METHODS=['FS','ccall','UTF8ToString'] -sFORCE_FILESYSTEM=1
    "SHELL:--pre-js ${DW_WEB_DIR}/pre.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/scenes@/data/scenes"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/data/assets"
    "SHELL:--preload-file ${DW_WEB_FONT}@/fonts/DejaVuSans.ttf")
  set_property(TARGET dogwatch-web APPEND PROPERTY LINK_DEPENDS ${DW_WEB_DIR}/pre.js)
  add_custom_command(TARGET dogwatch-web POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${DW_WEB_DIR}/index.html ${CMAKE_BINARY_DIR}/index.html)
endfunction()
