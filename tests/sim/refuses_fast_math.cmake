# cmake -DCOMPILER=... -DINCLUDE=... -DFLAGS="..." -DSOURCES="a.cpp;b.cpp" -P refuses_fast_math.cmake
# Every source of the simulation must fail to compile under FLAGS, with the
# simulation's own message (not some unrelated error). The checks are
# preprocessor checks, so preprocessing is enough.
cmake_policy(SET CMP0007 NEW)
separate_arguments(flag_list UNIX_COMMAND "${FLAGS}")
set(checked 0)
list(REMOVE_ITEM SOURCES "")
foreach(source IN LISTS SOURCES)
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -E ${flag_list} -I${INCLUDE} ${source}
    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(status EQUAL 0)
    message(FATAL_ERROR "${source} compiles with ${FLAGS}")
  endif()
  if(NOT errors MATCHES "the simulation must not be built with")
    message(FATAL_ERROR "${source} fails with ${FLAGS}, but not on the simulation's check:\n${errors}")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
if(checked LESS 5)
  message(FATAL_ERROR "only ${checked} sources checked")
endif()
message(STATUS "${checked} sources refuse ${FLAGS}")
