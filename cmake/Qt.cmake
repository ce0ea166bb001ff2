# Qt 6 for the user-interface targets, and tarvo_add_ui_test for their tests. AUTOMOC is set on
# the Qt targets one by one, never globally.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)

# tarvo_add_ui_test(name SOURCES ... [LIBS ...] [ISOLATED] [SHARDS n])
# A GoogleTest executable over TarvoUiTestMain (a headless QApplication, a data root per test),
# labelled "ui", registered as tarvo_add_test registers its programs. Its screenshots go to
# <build>/ui-screenshots/<name>/. In the sanitizer build, leaks inside the outside libraries that
# Qt loads are suppressed by testing/ui/lsan.supp.
function(tarvo_add_ui_test name)
  cmake_parse_arguments(A "ISOLATED" "SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  tarvo_warnings(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${A_LIBS} TarvoUiTestMain TarvoUiTesting Qt6::Test GTest::gtest GTest::gmock)
  tarvo_test_options(${name})
  set(opts LABELS ui ENVIRONMENT "TARVO_UI_SCREENSHOTS=${CMAKE_BINARY_DIR}/ui-screenshots/${name}")
  if(TARVO_SANITIZE)
    list(APPEND opts ENVIRONMENT_MODIFICATION
         "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/testing/ui/lsan.supp:print_suppressions=0")
  endif()
  if(A_ISOLATED)
    list(APPEND opts ISOLATED)
  endif()
  if(A_SHARDS)
    list(APPEND opts SHARDS ${A_SHARDS})
  endif()
  tarvo_test_program(${name} ${opts})
endfunction()
