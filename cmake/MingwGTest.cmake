# GoogleTest for a Windows cross build: Debian ships only its sources
# (package googletest), so it is built here with the cross compiler.
#   include(MingwGTest)   gives GTest::gtest, GTest::gtest_main, GTest::gmock
# (GoogleTest's own names for its libraries) and gtest_discover_tests; the tests then run through
# CMAKE_CROSSCOMPILING_EMULATOR (Wine).
set(MIVONA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (package googletest)")
if(NOT EXISTS ${MIVONA_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${MIVONA_GOOGLETEST_SOURCE}: ./scripts/setup windows")
endif()
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${MIVONA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The project's own warnings are not GoogleTest's business.
  foreach(target gtest gtest_main gmock gmock_main)
    target_compile_options(${target} PRIVATE -w)
  endforeach()
endif()
include(GoogleTest)
