# Unity builds (TARVO_UNITY) compile a target's sources in batches of eight, one compiler run a
# batch, which saves most of the time spent parsing the same headers again. A source that reuses a
# file-local name of another source of its target (a constant or helper in an unnamed namespace)
# cannot share a batch with it; it is listed here and compiles on its own. A listed source that its
# target no longer has fails the configuration, so the list cannot go stale.
function(tarvo_unity_alone target)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(have "")
  foreach(src IN LISTS sources)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE abs)
    list(APPEND have ${abs})
  endforeach()
  foreach(src IN LISTS ARGN)
    set(abs ${CMAKE_SOURCE_DIR}/${src})
    if(NOT abs IN_LIST have)
      message(FATAL_ERROR "cmake/UnityAlone.cmake: ${target} has no source ${src}")
    endif()
    set_source_files_properties(${abs} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

function(tarvo_unity_alone_all)
  if(NOT TARVO_UNITY)
    return()
  endif()
  include(${CMAKE_SOURCE_DIR}/cmake/UnityAloneList.cmake)
endfunction()
