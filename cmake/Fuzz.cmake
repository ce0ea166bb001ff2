# tarvo_add_fuzzer(name SOURCES ... [LIBS ...])
# Each deliverable keeps its fuzz targets in its own fuzz/ folder, named <deliverable>_<input>. The
# sources define LLVMFuzzerTestOneInput. With clang and TARVO_FUZZ a libFuzzer binary <name>_fuzzer
# is built, and every project source it links carries coverage instrumentation (cmake/Tarvo.cmake);
# in every build <name>_replay runs the same entry over each file of fuzz/corpus/<name>/
# and fuzz/regressions/<name>/ of the registering folder, and CTest runs it as fuzz_replay.<name>.
# The replay fails when the corpus folder is missing or empty, so a mistyped name cannot leave a
# target unexercised; the regressions folder is optional.
function(tarvo_add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tarvo_add_fuzzer(${name}): unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  if(TARVO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name}_fuzzer ${A_SOURCES})
    target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzzer PRIVATE ${A_LIBS})
    # The project libraries the target links must carry coverage instrumentation too, or the
    # fuzzer is blind inside the parsers it is meant to explore.
    set(own_libs)
    foreach(lib IN LISTS A_LIBS)
      if(TARGET ${lib})
        get_target_property(imported ${lib} IMPORTED)
        get_target_property(type ${lib} TYPE)
        if(NOT imported AND type MATCHES "^(STATIC|SHARED)_LIBRARY$")
          list(APPEND own_libs $<TARGET_FILE:${lib}>)
        endif()
      endif()
    endforeach()
    add_test(NAME fuzz_instrumented.${name}
             COMMAND sh -c "for f; do objdump -h \"$f\" | grep -q __sancov_pcs ||
                              { echo \"$f carries no coverage instrumentation\"; exit 1; }; done"
                     fuzz_instrumented $<TARGET_FILE:${name}_fuzzer> ${own_libs})
  endif()
  add_executable(${name}_replay ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  tarvo_warnings(${name}_replay)
  target_link_libraries(${name}_replay PRIVATE ${A_LIBS})
  add_test(NAME fuzz_replay.${name}
           COMMAND ${name}_replay ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name}
                   ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions/${name})
endfunction()
