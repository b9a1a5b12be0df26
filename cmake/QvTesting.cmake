find_package(GTest REQUIRED)
include(GoogleTest)

# Where the service fixture of tests/service keeps its state and leaves the
# service's base URL.
set(QV_SERVICE_STATE_DIR ${CMAKE_BINARY_DIR}/tests/service/fixture)

# qv_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#          [ENVIRONMENT <VAR=value...>] [FIXTURES <fixture names...>]
#          [PREFIX <test name prefix>] [SERVICE] [QT_APPLICATION])
# Builds one GoogleTest program and registers each of its tests with CTest.
# Discovery runs just before the tests (not at build time), so test programs
# may rely on the environment and fixtures that CTest sets up. Every program
# links the test helpers (tests/support).
# SERVICE: the tests talk to the reference service of the fixture
# "qv_service": the fixture, QV_SERVICE_STATE_DIR and the build order.
# QT_APPLICATION: the program's main makes the test QApplication before the
# first test and deletes it after the last.
function(qv_gtest name)
  cmake_parse_arguments(QT "SERVICE;QT_APPLICATION" "PREFIX" "SOURCES;LIBS;LABELS;ENVIRONMENT;FIXTURES" ${ARGN})
  if(QT_QT_APPLICATION)
    list(APPEND QT_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/qt/test_main.cpp)
    list(APPEND QT_LIBS qv_test_support_qt)
  endif()
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE ${QT_LIBS} qv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  qv_warnings(${name})
  if(QT_SERVICE)
    if(NOT TARGET quorvanta-service)
      message(FATAL_ERROR "qv_gtest(${name} SERVICE) needs the quorvanta-service target")
    endif()
    if(QT_FIXTURES AND NOT QT_FIXTURES STREQUAL "qv_service")
      message(FATAL_ERROR "qv_gtest(${name}): SERVICE takes the one fixture qv_service")
    endif()
    set(QT_FIXTURES qv_service)
    target_compile_definitions(${name} PRIVATE QV_SERVICE_STATE_DIR="${QV_SERVICE_STATE_DIR}")
    add_dependencies(${name} quorvanta-service)
  endif()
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
  set(discover_args ${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  if(QT_PREFIX)
    list(APPEND discover_args TEST_PREFIX "${QT_PREFIX}")
  endif()
  list(APPEND discover_args PROPERTIES ${props})
  # gtest_discover_tests reads the target's CROSSCOMPILING_EMULATOR when it is
  # called: deferred to the end of the directory, it also sees one set after
  # qv_gtest (qv_keyring_session).
  set(call "cmake_language(DEFER CALL gtest_discover_tests")
  foreach(arg IN LISTS discover_args)
    string(APPEND call " [==[${arg}]==]")
  endforeach()
  cmake_language(EVAL CODE "${call})")
endfunction()

# qv_keyring_session(<test target>)
# Runs the target's tests, and their discovery, inside
# tests/web/keyring/keyring_session.sh: a private session bus with an unlocked
# throw-away keyring, so no test touches (or waits for) the user's own.
# CTest puts a target's CROSSCOMPILING_EMULATOR in front of its command, and
# qv_gtest's discovery does the same for the listing run and every test.
function(qv_keyring_session target)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/web/keyring/keyring_session.sh")
endfunction()
