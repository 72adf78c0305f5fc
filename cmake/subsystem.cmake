# A subsystem is every .cpp in its folder (os/ included for the platform). The program's top,
# shell/main/, is a library of its own (rl_shell_main) above every other, main.cpp excepted.
function(rl_subsystem name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/shell/main/")
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(rl_${name} STATIC ${srcs})
  target_include_directories(rl_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(rl_${name} PUBLIC RL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# The headers nearly every test file includes, parsed once per test program rather than once per
# file: gtest's alone is most of what the compiler reads of a small test file. Clang's builds
# only (the sanitised one is where the time goes): with these headers precompiled, gcc 12 at -O2
# takes short string copies in a dozen test files for writes out of bounds (-Warray-bounds),
# which fails the build with warnings as errors.
function(rl_test_headers target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <string> <vector> <cmath> <cstring>
    <cstdlib> <cstdio> <algorithm> <functional>)
endfunction()

# Tests of one subsystem: tests/<name>/*.cpp make test_<name>; files ending in _gl.cpp need a
# display and go into test_<name>_gl, labelled "gl" (run under Xvfb, leak checks off: Mesa leaks).
# The tests of the layers below the shell link their own layer's library alone; the others link
# the whole game, and their main (tests/fixtures/test_main.cpp) installs its hooks first.
# The discovered tests take one value per property (a list would be split into property names),
# so SDL_AUDIODRIVER=dummy comes from the test script's environment.
function(rl_tests name)
  file(GLOB plain CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  file(GLOB gl CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*_gl.cpp)
  if(gl)
    list(REMOVE_ITEM plain ${gl})
  endif()
  if(name STREQUAL "platform" OR name STREQUAL "data" OR name STREQUAL "graphics")
    set(libs rl_${name} GTest::gtest_main)
    set(main)
  else()
    set(libs rl_all GTest::gtest)
    set(main $<TARGET_OBJECTS:rl_test_main>)
  endif()
  if(plain)
    add_executable(test_${name} ${plain} $<TARGET_OBJECTS:rl_test_fixtures> ${main})
    rl_test_headers(test_${name})
    target_link_libraries(test_${name} PRIVATE ${libs})
    target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${name} ENVIRONMENT SDL_AUDIODRIVER=dummy)
  endif()
  if(gl)
    add_executable(test_${name}_gl ${gl} $<TARGET_OBJECTS:rl_test_fixtures> ${main})
    rl_test_headers(test_${name}_gl)
    target_link_libraries(test_${name}_gl PRIVATE ${libs})
    target_include_directories(test_${name}_gl PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    # Drawing tests render and read back pixels, which other processes do not disturb; the
    # window, input, audio and frame-pacing tests of the platform and the shell keep the X
    # server and the clock to themselves.
    if(name STREQUAL "platform" OR name STREQUAL "shell")
      set(serial TRUE)
    else()
      set(serial FALSE)
    endif()
    gtest_discover_tests(test_${name}_gl DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS gl RUN_SERIAL ${serial} ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
  endif()
endfunction()
