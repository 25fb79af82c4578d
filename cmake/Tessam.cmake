# Build helpers shared by every folder of the tree.
#
# tessam_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [NO_UNITY])
#   A static library of every .cpp in the calling folder (not its subfolders), compiled up to
#   eight files at a time as one (a unity build; NO_UNITY: each file on its own, for a folder whose
#   files reuse each other's names for their file-local constants and globals, or whose objects a
#   program must be able to link one without the other).
#   The folder is on the include path of everything that links it; the tree's
#   Source/ folder is on every include path, so headers are included as
#   "Tessam/CString.h", "Platform/GL/GLTable.h" and so on.
#   A folder without sources yet becomes an interface library.
#
# tessam_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <seconds>])
#   A GoogleTest executable whose cases are registered with CTest under <label>; each case may
#   take TIMEOUT seconds (300 by default) before CTest calls it hung.
#
# tessam_test_support(<name> SOURCES <files...> [LIBS <targets...>])
#   A fixture that several test programs share, compiled once; see below.
#
# tessam_fuzz(<name> SOURCES <files...> [LIBS <targets...>])
#   A libFuzzer target, built only in a fuzz build (-DTESSAM_FUZZ=ON, clang). CI runs
#   every fuzz_* executable briefly. Name targets fuzz_<what>.
#
# tessam_folders(<dir>)
#   add_subdirectory() for every direct subfolder of <dir> that has a CMakeLists.txt,
#   so a new area of the tree needs no edit of a shared file.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(tessam_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
    # A few sources to a compiler run: the headers they share are parsed once per batch. A folder
    # whose files give the same names to their own constants and globals, or whose files must stay
    # apart in the archive (one a program may link without the others), says NO_UNITY.
    if(TESSAM_UNITY AND NOT ARG_NO_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Source ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/Source ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS} Threads::Threads)
  endif()
endfunction()

find_package(GTest REQUIRED)

# Test files are compiled for a quick build (-O1, line tables only): they are mostly
# GoogleTest's macro expansions, and the code they test keeps the build's own flags.
# With GoogleTest and the standard headers precompiled (below), GCC 12 at -O1 reports false
# "array-bounds" and "stringop-overflow" inside libstdc++'s string concatenation (a memcpy into a
# short string's own buffer) in a few test files; the game's code keeps both warnings.
# Under the sanitizers the test files are not optimised at all: instrumented, -O1 took twice as long
# to compile, and nearly all of that build's time is the test files; the code they test is still
# instrumented at the sanitizers' -O1.
set(TESSAM_TEST_COMPILE_OPTIONS -O1 -g1 -Wno-array-bounds -Wno-stringop-overflow)
if(TESSAM_SANITIZE OR TESSAM_TSAN)
  set(TESSAM_TEST_COMPILE_OPTIONS -O0 -g1)
endif()

# Every test file is compiled with the same flags, so one precompiled header of GoogleTest and
# the standard headers the tests use most serves them all: parsing GoogleTest alone was about
# 1.7 s of every test file, a third of the whole build.
function(tessam_test_flags name)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE TESSAM_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                             TESSAM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_compile_options(${name} PRIVATE ${TESSAM_TEST_COMPILE_OPTIONS})
endfunction()

function(tessam_test_pch)
  if(TARGET tessam_test_pch)
    return()
  endif()
  # An executable, like the tests, so its code model (-fPIE) is theirs and the header is usable.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/tessam_test_pch.cpp
       CONTENT "// The test files' precompiled header.\nint main() { return 0; }\n")
  add_executable(tessam_test_pch ${PROJECT_BINARY_DIR}/tessam_test_pch.cpp)
  tessam_test_flags(tessam_test_pch)
  target_precompile_headers(tessam_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <memory> <mutex> <string> <thread> <vector>)
endfunction()

# tessam_test_support(<name> SOURCES <files...> [LIBS <targets...>])
#   A fixture shared by several test programs, compiled once (with the test files' flags) into a
#   static library that they link, instead of once in each of them. Its folder is on their
#   include path.
function(tessam_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(TESSAM_FUZZ)
    return()
  endif()
  # Without the test files' precompiled header: that one is made for executables (-fPIE), a
  # library's code is -fPIC. A fixture is a single file; parsing GoogleTest once is cheap.
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  tessam_test_flags(${name})
endfunction()

function(tessam_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(TESSAM_FUZZ)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  tessam_test_pch()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  tessam_test_flags(${name})
  target_precompile_headers(${name} REUSE_FROM tessam_test_pch)
  # COST: without the times of an earlier run (a clean build folder), ctest starts the cases with
  # the longest allowed time first, so that the slow end-to-end runs do not trail alone at the end
  # on few cores. SKARVO_PROGRAM_DIR: where the game's own programs (the picture decoder, the message box) are,
  # as a test program is not beside them.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} COST ${ARG_TIMEOUT}
                                  ENVIRONMENT_MODIFICATION SKARVO_PROGRAM_DIR=set:${PROJECT_BINARY_DIR})
  set_property(GLOBAL APPEND PROPERTY TESSAM_TEST_TARGETS_${ARG_LABEL} ${name})
endfunction()

# Writes <build>/test-targets-<label>.txt (one target a line) so CI can build one label's tests.
function(tessam_write_test_target_lists)
  foreach(label core resources graphics text models sound services assets game shell)
    get_property(targets GLOBAL PROPERTY TESSAM_TEST_TARGETS_${label})
    string(REPLACE ";" "\n" lines "${targets}")
    file(WRITE ${PROJECT_BINARY_DIR}/test-targets-${label}.txt "${lines}\n")
  endforeach()
endfunction()

function(tessam_folders dir)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(tessam_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TESSAM_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY TESSAM_FUZZ_TARGETS ${name})
endfunction()
