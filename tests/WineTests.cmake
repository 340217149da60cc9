# Test programs that run inside Wine (docs/testing.md, "Tests under Wine"). Each is a shared
# object that tools/wine/run starts through the launcher, in the harness that the fixture
# wine_harness brings up before the first of them and takes down after the last: one Wine
# prefix, X server and wineserver for the whole run. Their label is wine.
set(VELORIN_WINE_RUN ${PROJECT_SOURCE_DIR}/tools/wine/run)
set(VELORIN_WINE_ENVIRONMENT "VELORIN_WINE_DIR=${VELORIN_WINE_DIR}")

add_test(NAME wine.harness.start COMMAND ${VELORIN_WINE_RUN} --start)
add_test(NAME wine.harness.stop COMMAND ${VELORIN_WINE_RUN} --stop)
set_tests_properties(wine.harness.start PROPERTIES FIXTURES_SETUP wine_harness LABELS wine
                     TIMEOUT ${VELORIN_TEST_TIMEOUT} ENVIRONMENT "${VELORIN_WINE_ENVIRONMENT}")
set_tests_properties(wine.harness.stop PROPERTIES FIXTURES_CLEANUP wine_harness LABELS wine
                     TIMEOUT 60 ENVIRONMENT "${VELORIN_WINE_ENVIRONMENT}")

# A source of a Wine test program that compiles alone (below) compiles once, into an object
# library of its own, however many programs list it: the OpenGL peers and the GUID definitions
# that the Direct3D programs share.
function(velorin_wine_test_objects source result)
  get_filename_component(path "${source}" ABSOLUTE)
  file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
  string(MAKE_C_IDENTIFIER "wine_objects_${relative}" objects)
  if(NOT TARGET ${objects})
    add_library(${objects} OBJECT "${path}")
    velorin_test_options(${objects})
    target_link_libraries(${objects} PRIVATE Velorin_x86_internal velorin_wine_headers GTest::gtest)
  endif()
  set(${result} ${objects} PARENT_SCOPE)
endfunction()

# velorin_add_wine_test(NAME [SCREEN] SOURCES files... [LINKS libraries...]): the program
# NAME.so from the sources and GoogleTest's main for Wine (tests/support/WineTestMain.cpp),
# linked to the engine's internal library (no second build of the engine) and the LINKS, with
# Wine's headers on its include path. It runs as one CTest entry; its cases may start this
# program again, or another, in a Wine process of their own (tests/support/WineProgram.h).
# SCREEN: its cases show windows, give them input or read the screen back, so it runs alone on
# the harness's X server (windows of two programs would cover each other or take the focus).
function(velorin_add_wine_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SCREEN" "" "SOURCES;LINKS")
  # One unity batch parses Wine's headers once; the files that define the identifiers or that
  # include OpenGL's headers compile alone.
  set(batched)
  set(alone)
  foreach(source IN LISTS arg_SOURCES)
    if(source MATCHES "Guids\\.cpp$|OpenGL[A-Za-z]*\\.cpp$")
      velorin_wine_test_objects("${source}" objects)
      list(APPEND alone ${objects})
    else()
      list(APPEND batched "${source}")
    endif()
  endforeach()
  add_library(${name} MODULE ${batched} ${PROJECT_SOURCE_DIR}/tests/support/WineTestMain.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "" UNITY_BUILD ON
                        UNITY_BUILD_BATCH_SIZE ${VELORIN_UNITY_BATCH})
  velorin_test_options(${name})
  target_link_libraries(${name} PRIVATE ${alone} Velorin_x86_internal velorin_wine_headers
                        GTest::gtest ${arg_LINKS})
  add_dependencies(${name} velorin_wine)
  set(temporary "${CMAKE_BINARY_DIR}/tmp/${name}/")
  file(MAKE_DIRECTORY "${temporary}")
  add_test(NAME ${name} COMMAND ${VELORIN_WINE_RUN} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    LABELS wine
    FIXTURES_REQUIRED wine_harness
    TIMEOUT ${VELORIN_TEST_TIMEOUT}
    FAIL_REGULAR_EXPRESSION "${VELORIN_TEST_SKIPPED}"
    ENVIRONMENT "${VELORIN_WINE_ENVIRONMENT};TEST_TMPDIR=${temporary};LP_NUM_THREADS=1")
  if(arg_SCREEN)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_screen)
  endif()
endfunction()
