# Fails when a project include does not name its path from the repository root: every
# `#include "..."` of our code must resolve as ROOT/<text>, so that the root is the one include
# folder and a name means one file wherever it is written. Headers the build generates (the
# generator's fakes and export tables) are included by their bare name from their own folder in BUILD.
# Run as: cmake -DROOT=<source dir> -DBUILD=<build dir> -P CheckIncludeRoot.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT BUILD)
  message(FATAL_ERROR "ROOT and BUILD must be set")
endif()

set(generated "")
file(GLOB_RECURSE generated_headers "${BUILD}/*.h")
list(FILTER generated_headers INCLUDE REGEX "_(fakes|exports)/[^/]*\\.h$")
foreach(header IN LISTS generated_headers)
  get_filename_component(name "${header}" NAME)
  list(APPEND generated "${name}")
endforeach()

# Every folder of the tree but hidden ones and build trees inside it.
file(GLOB entries LIST_DIRECTORIES true "${ROOT}/*")
set(sources "")
foreach(entry IN LISTS entries)
  get_filename_component(name "${entry}" NAME)
  if(NOT IS_DIRECTORY "${entry}" OR name MATCHES "^(\\.|build)" OR EXISTS "${entry}/CMakeCache.txt")
    continue()
  endif()
  file(GLOB_RECURSE found "${entry}/*.h" "${entry}/*.hpp" "${entry}/*.inl" "${entry}/*.c" "${entry}/*.cpp")
  list(APPEND sources ${found})
endforeach()

set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(EXISTS "${ROOT}/${included}" AND NOT included MATCHES "(^|/)\\.\\.?/")
      continue()
    endif()
    if(NOT included MATCHES "/" AND included IN_LIST generated)
      continue()
    endif()
    file(RELATIVE_PATH relative "${ROOT}" "${source}")
    list(APPEND offenders "${relative}: #include \"${included}\"")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "includes that do not name their path from the repository root:\n${text}")
endif()
