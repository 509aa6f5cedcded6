# AddressSanitizer and UndefinedBehaviorSanitizer over everything this project runs (the
# engine, the game, both programs, every test; not the benchmarks): `make sanitize` configures a
# separate build folder with -DDOGWATCH_SANITIZE=ON. Any finding stops the test it is in.
option(DOGWATCH_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(DOGWATCH_SANITIZE)
  set(DOGWATCH_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  # -O1 and line tables only: the build is quicker and the reports still name file and line.
  add_compile_options(${DOGWATCH_SANITIZE_FLAGS} -O1 -g1)
  add_link_options(${DOGWATCH_SANITIZE_FLAGS})
endif()

# The fuzz build (clang): the code under test is instrumented for coverage, under
# AddressSanitizer. UBSan stays with `make sanitize`: clang 14 cannot assemble coroutines
# built with coverage and UBSan together ("Cannot represent a difference across sections").
option(DOGWATCH_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)
if(DOGWATCH_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -gline-tables-only)
  add_link_options(-fsanitize=address)
endif()
