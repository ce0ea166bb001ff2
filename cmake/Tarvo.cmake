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

# Repository-relative __FILE__ and debug paths, so logged source positions are stable. A ccache
# with a base folder hands the compiler the root relative to the build folder ("../../"), so that
# form is mapped as well.
file(RELATIVE_PATH tarvo_root_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" tarvo_root_from_build "${tarvo_root_from_build}")
add_compile_options(
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(tarvo_root_from_build MATCHES "^\\.\\.")
  add_compile_options(
    -ffile-prefix-map=${tarvo_root_from_build}/=
    -fmacro-prefix-map=${tarvo_root_from_build}/=)
endif()

# Both compilers link with lld where it is installed: the builds' hundreds of test programs link
# in a third to a half of the time the default linker takes.
find_program(TARVO_LLD ld.lld)
if(TARVO_LLD)
  add_link_options(-fuse-ld=lld)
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

# Read from a precompiled header, g++ 12 no longer treats the standard headers as system headers
# and reports its known false bounds warnings inside std::string's inlined copies; whatever reads
# one of the tree's precompiled headers turns those three off under g++.
function(tarvo_pch_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

function(tarvo_test_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
  if(TARVO_TEST_PCH)
    target_compile_options(${target} PRIVATE -fPIC)
    tarvo_pch_warnings(${target})
    if(NOT target STREQUAL "TarvoTestPch")
      target_precompile_headers(${target} REUSE_FROM TarvoTestPch)
    endif()
  endif()
endfunction()

# How libraries compile. Most of a library source's compile time goes into parsing the same
# standard headers, so every library of the tree (whatever made it: tarvo_add_library or a plain
# add_library) reuses one precompiled header of them, TarvoLibPch, made with the libraries' own
# code model (position-independent) and warnings. tarvo_library_pch() runs once, after every
# folder is added. A library keeps out with the target property TARVO_NO_PCH; a source compiled
# for other processor features (a COMPILE_OPTIONS -m... flag) is left out by itself, since a
# precompiled header serves only the features it was made for. Libraries with C sources are left
# out (the header is C++). Only clang builds use it: g++ reads its much larger header back for
# every source and gained about 5 % of a release build's library time, at more system time.
option(TARVO_LIBRARY_PCH "Libraries share one precompiled header (clang builds)" ON)

function(tarvo_library_pch_dir dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(SHARED|STATIC|OBJECT|MODULE)_LIBRARY$" OR t MATCHES "^TarvoLibPch")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(optout ${t} TARVO_NO_PCH)
    if(own OR reuse OR optout)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    set(has_c OFF)
    foreach(src IN LISTS sources)
      if(src MATCHES "\\.c$")
        set(has_c ON)
      endif()
    endforeach()
    if(has_c)
      continue()
    endif()
    get_target_property(source_dir ${t} SOURCE_DIR)
    foreach(src IN LISTS sources)
      if(src MATCHES "\\.(cpp|cc|cxx)$")
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir})
        get_source_file_property(opts ${src} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
        if(opts MATCHES "(^|;)-m")
          set_source_files_properties(${src} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endif()
    endforeach()
    # The header must be made with the library's symbol visibility: one for each of the two
    # forms the tree uses.
    get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
    get_target_property(inlines ${t} VISIBILITY_INLINES_HIDDEN)
    if(NOT visibility AND NOT inlines)
      target_precompile_headers(${t} REUSE_FROM TarvoLibPch)
    elseif(visibility STREQUAL "hidden" AND inlines)
      target_precompile_headers(${t} REUSE_FROM TarvoLibPchHidden)
    else()
      continue()
    endif()
    tarvo_pch_warnings(${t})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tarvo_library_pch_dir(${sub})
  endforeach()
endfunction()

function(tarvo_library_pch)
  if(NOT TARVO_LIBRARY_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  foreach(pch TarvoLibPch TarvoLibPchHidden)
    add_library(${pch} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/LibraryPch.cpp)
    tarvo_warnings(${pch})
    tarvo_pch_warnings(${pch})
    target_precompile_headers(${pch} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/LibraryPch.h)
  endforeach()
  set_target_properties(TarvoLibPchHidden PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  tarvo_library_pch_dir(${CMAKE_SOURCE_DIR})
endfunction()

# How CTest sees a test program. By default each test case is a CTest test of its own, discovered
# when ctest runs, so that `ctest -R Case` picks one. With TARVO_TEST_BATCH (setup.sh's test runs
# set it) each program is one CTest test that runs all its cases in one process: a sanitizer
# program's start-up alone costs about a third of a second, which a process per case paid over
# two thousand times. Every case still gets a data root of its own (testing/FreshDataRoot.h).
# Two target properties, set by tarvo_add_test's options or later in the same folder:
#   TARVO_TEST_ISOLATED  the cases need a process each (a module the program loads keeps its state
#                        for the life of the process; a test host that releases the process's
#                        interface table, which then stays gone): one process per case in both
#                        modes;
#   TARVO_TEST_SHARDS n  a long program runs as n CTest tests side by side, each with its share of
#                        the cases (GoogleTest's sharding), started before the others.
# In batch mode only failures print (--gtest_brief).
option(TARVO_TEST_BATCH "Each test program is one CTest test (or TARVO_TEST_SHARDS of them)" OFF)

# _tarvo_register_gtest(name [LABELS ...] [ENVIRONMENT ...] [ENVIRONMENT_MODIFICATION ...]),
# called at the end of the folder, when the program's properties are final.
function(_tarvo_register_gtest name)
  cmake_parse_arguments(A "" "" "LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  get_target_property(isolated ${name} TARVO_TEST_ISOLATED)
  get_target_property(shards ${name} TARVO_TEST_SHARDS)
  if(NOT TARVO_TEST_BATCH OR isolated)
    # The discovered tests' property lists are written out one element an argument, so each
    # property gets a single value here.
    set(props)
    foreach(p LABELS ENVIRONMENT ENVIRONMENT_MODIFICATION)
      if(A_${p})
        list(LENGTH A_${p} n)
        if(n GREATER 1)
          message(FATAL_ERROR "${name}: a discovered test takes one ${p} value")
        endif()
        list(APPEND props ${p} "${A_${p}}")
      endif()
    endforeach()
    if(props)
      set(props PROPERTIES ${props})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${props})
    return()
  endif()
  if(NOT shards)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    set(test ${name})
    set(envmod ${A_ENVIRONMENT_MODIFICATION})
    if(shards GREATER 1)
      set(test ${name}/${i})
      list(APPEND envmod "GTEST_TOTAL_SHARDS=set:${shards}" "GTEST_SHARD_INDEX=set:${i}")
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    # A program runs many cases, so programs start before the single checks, sharded ones first.
    math(EXPR cost "10 * ${shards}")
    set_tests_properties(${test} PROPERTIES COST ${cost})
    foreach(p LABELS ENVIRONMENT)
      if(A_${p})
        set_property(TEST ${test} PROPERTY ${p} ${A_${p}})
      endif()
    endforeach()
    if(envmod)
      set_property(TEST ${test} PROPERTY ENVIRONMENT_MODIFICATION ${envmod})
    endif()
  endforeach()
endfunction()

# tarvo_test_program(name [ISOLATED] [SHARDS n] <registration arguments>): a test program's two
# properties, and its registration deferred to the end of the folder.
function(tarvo_test_program name)
  cmake_parse_arguments(A "ISOLATED" "SHARDS" "" ${ARGN})
  set_target_properties(${name} PROPERTIES TARVO_TEST_ISOLATED "${A_ISOLATED}")
  if(A_SHARDS)
    set_target_properties(${name} PROPERTIES TARVO_TEST_SHARDS ${A_SHARDS})
  endif()
  set(args)
  foreach(arg IN LISTS A_UNPARSED_ARGUMENTS)
    string(APPEND args " [==[${arg}]==]")
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _tarvo_register_gtest [==[${name}]==]${args})")
endfunction()

# tarvo_add_test(name SOURCES ... [LIBS ...] [LABELS ...] [ISOLATED] [SHARDS n])
# A GoogleTest executable registered with CTest (ISOLATED and SHARDS: see TARVO_TEST_BATCH
# above). Every test gets its own data root through TarvoTesting's main.
function(tarvo_add_test name)
  cmake_parse_arguments(A "ISOLATED" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  tarvo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} TarvoTestMain GTest::gtest GTest::gmock)
  tarvo_test_options(${name})
  set(opts)
  if(A_ISOLATED)
    list(APPEND opts ISOLATED)
  endif()
  if(A_SHARDS)
    list(APPEND opts SHARDS ${A_SHARDS})
  endif()
  if(A_LABELS)
    list(APPEND opts LABELS ${A_LABELS})
  endif()
  # The sanitizer pass never runs whole-domain sweeps, so its build leaves them out, and CTest
  # does not list them (a discovered program that is not built would show as a failing test).
  if(TARVO_SANITIZE AND "exhaustive" IN_LIST A_LABELS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  tarvo_test_program(${name} ${opts})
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
