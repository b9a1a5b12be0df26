# Flags shared by every target of the project.
#
# The simulation must give bit-identical results on every compiler and
# optimisation level: qv_sim carries its own options to every program that
# links it (src/sim/CMakeLists.txt) and refuses fast-math (strict_float.h).
# They stay on for everything as well: the rating update (src/web) is float
# arithmetic that a fused multiply-add would round differently.
# -fno-math-errno only lets the compiler inline sqrt as the IEEE instruction;
# it changes no result.
add_compile_options(-ffp-contract=off -fno-math-errno)

set(QV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(QV_WERROR)
  list(APPEND QV_WARNINGS -Werror)
endif()

# Applies the project's warnings to a target of our own (not to third-party code).
function(qv_warnings target)
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
endfunction()

# Line tables are all a sanitizer report needs (file:line in every frame);
# full debug information would double the objects and the link time.
if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing: every library is instrumented for coverage; only the fuzz targets
# link libFuzzer's main.
if(QV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
