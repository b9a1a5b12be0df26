find_package(GTest REQUIRED)
include(GoogleTest)

# qv_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#          [ENVIRONMENT <VAR=value...>] [FIXTURES <fixture names...>])
# Builds one GoogleTest program and registers each of its tests with CTest.
# Discovery runs just before the tests (not at build time), so test programs
# may rely on the environment and fixtures that CTest sets up.
function(qv_gtest name)
  cmake_parse_arguments(QT "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT;FIXTURES" ${ARGN})
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE ${QT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  qv_warnings(${name})
  # gtest_discover_tests flattens list-valued properties, which would
  # scramble the pairs that follow them: one value each.
  set(props "")
  foreach(variable IN ITEMS QT_LABELS QT_ENVIRONMENT QT_FIXTURES)
    list(LENGTH ${variable} count)
    if(count GREATER 1)
      message(FATAL_ERROR "qv_gtest(${name}): give at most one value for ${variable}")
    endif()
  endforeach()
  if(QT_LABELS)
    list(APPEND props LABELS "${QT_LABELS}")
  endif()
  if(QT_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${QT_ENVIRONMENT}")
  endif()
  if(QT_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${QT_FIXTURES}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ${props})
endfunction()
