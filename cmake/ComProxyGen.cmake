# Build support of the component layer: the proxy generator (platform/com/tools/comproxygen.py,
# the project's one code generator) and component server modules.
#
#   tarvo_com_proxies(<target> HEADERS <h>... [CONTEXT <h>...] [KNOWN <I>...] [INTERFACES <I>...])
#       generates the proxies of the interfaces declared in HEADERS (all of them, or only
#       INTERFACES) into a source of <target>; CONTEXT headers declare base interfaces and
#       parameter interfaces that get no proxy here, KNOWN names interfaces declared elsewhere.
#       Put the proxies into a shared library or a program (never a static library: their
#       registration runs when the library is loaded).
#   tarvo_com_fakes(<target> HEADERS <h>... [CONTEXT ...] [INTERFACES ...] OUTPUT <name>.h)
#       generates <I>NotImpl bases for test doubles into a header the target includes as <name>.h.
#   tarvo_export_table(<target> TABLE <file> PREFIX <p> API <macro> [INCLUDES <h>...]
#                      [GUARD <g> HEADER <name>.h] [FACADE_PREFIX <p> FACADE_API <macro>
#                      FACADE_HEADER <name>.h] [LIST <name>.h])
#       the generator's export-table mode: with HEADER, the library's functions that call an
#       object's operation one to one (into a source of <target>) and their declarations; with
#       FACADE_HEADER, the facade's forwards to the library's functions and their declarations;
#       LIST, the header of every row that tests walk. The headers go into a folder of their own
#       that <target> and its users include by the bare name; INCLUDES are the sources' includes.
#   tarvo_add_com_server(<name> [TEST_ONLY] SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
#       a server module: a shared library with hidden symbol visibility (so that its module
#       object and objects stay its own), linked to PlatformCom, and listed for registration
#       (unless TEST_ONLY: test fixtures register such servers in their own data roots).
#   The target register-com-servers registers every server of the build into the registry of
#   the data root in $TARVO_HOME (TARVO_HOME=<root> cmake --build <dir> --target register-com-servers).

find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(TARVO_COMPROXYGEN ${CMAKE_SOURCE_DIR}/platform/com/tools/comproxygen.py)

function(_tarvo_comproxygen_arguments out)
  cmake_parse_arguments(A "" "" "HEADERS;CONTEXT;KNOWN;INTERFACES" ${ARGN})
  set(args)
  set(depends ${TARVO_COMPROXYGEN})
  # The records whose interface-pointer fields proxies marshal.
  list(APPEND depends ${CMAKE_SOURCE_DIR}/Defines/TypeLibRecords.h)
  foreach(header IN LISTS A_CONTEXT)
    get_filename_component(header ${header} ABSOLUTE)
    list(APPEND args --context ${header})
    list(APPEND depends ${header})
  endforeach()
  foreach(name IN LISTS A_KNOWN)
    list(APPEND args --known ${name})
  endforeach()
  foreach(name IN LISTS A_INTERFACES)
    list(APPEND args --interface ${name})
  endforeach()
  foreach(header IN LISTS A_HEADERS)
    get_filename_component(header ${header} ABSOLUTE)
    list(APPEND args ${header})
    list(APPEND depends ${header})
  endforeach()
  set(${out}_ARGS ${args} PARENT_SCOPE)
  set(${out}_DEPENDS ${depends} PARENT_SCOPE)
endfunction()

function(tarvo_com_proxies target)
  cmake_parse_arguments(A "" "" "HEADERS;CONTEXT;KNOWN;INTERFACES" ${ARGN})
  if(NOT A_HEADERS)
    message(FATAL_ERROR "tarvo_com_proxies(${target}): HEADERS missing")
  endif()
  get_property(count TARGET ${target} PROPERTY TARVO_COM_PROXY_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR next "${count} + 1")
  set_property(TARGET ${target} PROPERTY TARVO_COM_PROXY_COUNT ${next})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_proxies_${count}.cpp)
  _tarvo_comproxygen_arguments(gen HEADERS ${A_HEADERS} CONTEXT ${A_CONTEXT} KNOWN ${A_KNOWN}
                               INTERFACES ${A_INTERFACES})
  add_custom_command(
    OUTPUT ${output}
    COMMAND Python3::Interpreter ${TARVO_COMPROXYGEN} proxies --output ${output}
            --include-root ${CMAKE_SOURCE_DIR} ${gen_ARGS}
    DEPENDS ${gen_DEPENDS}
    COMMENT "Generating interface proxies for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

function(tarvo_com_fakes target)
  cmake_parse_arguments(A "" "OUTPUT" "HEADERS;CONTEXT;KNOWN;INTERFACES" ${ARGN})
  if(NOT A_HEADERS OR NOT A_OUTPUT)
    message(FATAL_ERROR "tarvo_com_fakes(${target}): HEADERS and OUTPUT are needed")
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_fakes)
  set(output ${folder}/${A_OUTPUT})
  _tarvo_comproxygen_arguments(gen HEADERS ${A_HEADERS} CONTEXT ${A_CONTEXT} KNOWN ${A_KNOWN}
                               INTERFACES ${A_INTERFACES})
  add_custom_command(
    OUTPUT ${output}
    COMMAND Python3::Interpreter ${TARVO_COMPROXYGEN} fakes --output ${output}
            --include-root ${CMAKE_SOURCE_DIR} ${gen_ARGS}
    DEPENDS ${gen_DEPENDS}
    COMMENT "Generating E_NOTIMPL bases for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PRIVATE ${folder})
endfunction()

function(tarvo_export_table target)
  cmake_parse_arguments(A "" "TABLE;PREFIX;API;GUARD;HEADER;FACADE_PREFIX;FACADE_API;FACADE_HEADER;LIST"
                        "INCLUDES" ${ARGN})
  if(NOT A_TABLE OR NOT A_PREFIX OR NOT A_API)
    message(FATAL_ERROR "tarvo_export_table(${target}): TABLE, PREFIX and API are needed")
  endif()
  get_filename_component(table ${A_TABLE} ABSOLUTE)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports)
  set(args exports ${table} --prefix ${A_PREFIX} --api ${A_API})
  foreach(include IN LISTS A_INCLUDES)
    list(APPEND args --include ${include})
  endforeach()
  if(A_FACADE_PREFIX)
    list(APPEND args --facade-prefix ${A_FACADE_PREFIX} --facade-api ${A_FACADE_API})
  endif()
  set(outputs)
  set(sources)
  if(A_HEADER)
    if(NOT A_GUARD)
      message(FATAL_ERROR "tarvo_export_table(${target}): HEADER needs GUARD")
    endif()
    list(APPEND args --guard ${A_GUARD} --header ${folder}/${A_HEADER} --source ${folder}/${target}_calls.cpp)
    list(APPEND outputs ${folder}/${A_HEADER} ${folder}/${target}_calls.cpp)
    list(APPEND sources ${folder}/${target}_calls.cpp)
  endif()
  if(A_FACADE_HEADER)
    list(APPEND args --facade-header ${folder}/${A_FACADE_HEADER} --facade-source ${folder}/${target}_forwards.cpp)
    list(APPEND outputs ${folder}/${A_FACADE_HEADER} ${folder}/${target}_forwards.cpp)
    list(APPEND sources ${folder}/${target}_forwards.cpp)
  endif()
  if(A_LIST)
    list(APPEND args --list ${folder}/${A_LIST})
    list(APPEND outputs ${folder}/${A_LIST})
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter ${TARVO_COMPROXYGEN} ${args}
    DEPENDS ${TARVO_COMPROXYGEN} ${table}
    COMMENT "Generating the exports of ${target} from its export table"
    VERBATIM)
  # The headers are made before any source of the target or of its users is compiled.
  add_custom_target(${target}_export_table DEPENDS ${outputs})
  add_dependencies(${target} ${target}_export_table)
  target_sources(${target} PRIVATE ${sources})
  target_include_directories(${target} PUBLIC ${folder})
endfunction()

function(tarvo_add_com_server name)
  cmake_parse_arguments(A "TEST_ONLY" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  tarvo_warnings(${name})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE PlatformCom ${A_LIBS})
  if(A_PUBLIC_LIBS)
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS})
  endif()
  if(NOT A_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY TARVO_COM_SERVERS ${name})
  endif()
endfunction()

function(_tarvo_com_register_target)
  get_property(servers GLOBAL PROPERTY TARVO_COM_SERVERS)
  set(files)
  if(NOT servers)
    add_custom_target(register-com-servers COMMENT "No component servers to register")
    return()
  endif()
  foreach(server IN LISTS servers)
    list(APPEND files $<TARGET_FILE:${server}>)
  endforeach()
  add_custom_target(register-com-servers
    COMMAND regsvr ${files}
    DEPENDS regsvr ${servers}
    COMMENT "Registering the component servers in the data root of TARVO_HOME"
    VERBATIM)
endfunction()

get_property(_tarvo_com_deferred GLOBAL PROPERTY TARVO_COM_REGISTER_DEFERRED)
if(NOT _tarvo_com_deferred)
  set_property(GLOBAL PROPERTY TARVO_COM_REGISTER_DEFERRED ON)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tarvo_com_register_target)
endif()
