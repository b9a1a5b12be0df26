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
  set(props "")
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
