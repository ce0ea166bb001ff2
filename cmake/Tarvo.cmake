# Project-wide compile settings and the helpers every folder uses.

if(TARVO_CCACHE)
  find_program(TARVO_CCACHE_PROGRAM ccache)
  if(TARVO_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${TARVO_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TARVO_CCACHE_PROGRAM})
  endif()
endif()

# The repository root is the one include folder: every project include names its path from
# it ("platform/win32/File.h"). Generated headers keep their own folder in the build tree.
include_directories(${CMAKE_SOURCE_DIR})

# Repository-relative __FILE__ and debug paths, so logged source positions are stable.
add_compile_options(
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

# clang links with lld where it is installed: the sanitizer build's hundreds of programs link in a
# third of the time.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_program(TARVO_LLD ld.lld)
  if(TARVO_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

if(TARVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer build (clang): its pass builds only the test programs labelled "tsan" and what
# they link, through the target tarvo_tsan_tests, and runs that label. TSan cannot share a process
# with ASan, so the two options exclude each other.
option(TARVO_TSAN "Build with ThreadSanitizer (clang)" OFF)
if(TARVO_TSAN)
  if(TARVO_SANITIZE)
    message(FATAL_ERROR "TARVO_TSAN and TARVO_SANITIZE cannot be combined")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TARVO_TSAN needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
add_custom_target(tarvo_tsan_tests)

# A fuzz build gives every project source libFuzzer's coverage instrumentation, so a fuzz target
# steers by the branches of the libraries it calls, not only by those of its own entry. The
# instrumented objects call sanitizer-coverage hooks: clang links a runtime with harmless defaults
# for them into every executable linked with -fsanitize=fuzzer-no-link, and the <name>_fuzzer
# executables link -fsanitize=fuzzer on top, whose libFuzzer records them.
if(TARVO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# Warnings for our own targets (third-party code is not built here).
set(TARVO_WARNINGS -Wall -Wextra)
if(TARVO_WERROR)
  list(APPEND TARVO_WARNINGS -Werror)
endif()
# g++ 12 reports -Wrestrict inside libstdc++'s own string concatenation at -O2 and above
# (a false positive in the compiler, fixed in later releases); it never points at our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TARVO_WARNINGS -Wno-restrict)
endif()

function(tarvo_warnings target)
  target_compile_options(${target} PRIVATE ${TARVO_WARNINGS})
endfunction()

# tarvo_add_library(name SHARED|STATIC|OBJECT SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
function(tarvo_add_library name kind)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  tarvo_warnings(${name})
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  if(A_PUBLIC_LIBS)
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS})
  endif()
endfunction()

# How test programs compile. They reuse one precompiled header (testing/CMakeLists.txt) of
# GoogleTest, gMock and the standard headers. The header's code model must be the program's: Qt's
# targets ask for position-independent code rather than a position-independent executable, so
# every test program and the header's owner compile that way. A source compiled for other
# processor features (-mavx2) must set SKIP_PRECOMPILE_HEADERS. In a release build the test
# programs' own sources compile at -O1: the libraries they test keep the release optimisation,
# and the test bodies, which only call them, compile in half the time.
option(TARVO_TEST_PCH "Test programs share one precompiled header" ON)

function(tarvo_test_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
  if(TARVO_TEST_PCH)
    target_compile_options(${target} PRIVATE -fPIC)
    # Read from a precompiled header, g++ 12 no longer treats the standard headers as system
    # headers and reports its known false bounds warnings inside std::string's inlined copies.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
    if(NOT target STREQUAL "TarvoTestPch")
      target_precompile_headers(${target} REUSE_FROM TarvoTestPch)
    endif()
  endif()
endfunction()

# tarvo_add_test(name SOURCES ... [LIBS ...] [LABELS ...])
# A GoogleTest executable registered with CTest. Every test gets its own data root through
# TarvoTesting's main; tests are discovered when ctest runs, not at build time.
function(tarvo_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  tarvo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} TarvoTestMain GTest::gtest GTest::gmock)
  tarvo_test_options(${name})
  set(props)
  if(A_LABELS)
    set(props PROPERTIES LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${props})
  if("tsan" IN_LIST A_LABELS)
    add_dependencies(tarvo_tsan_tests ${name})
  endif()
endfunction()

# tarvo_add_bench(name SOURCES ... [LIBS ...]): a Google Benchmark executable, built, never timed in CI.
function(tarvo_add_bench name)
  if(NOT TARVO_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  tarvo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark_main)
endfunction()
