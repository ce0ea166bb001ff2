# The engraving job class CEngTheFiles: its sources go into the trven832 library, its tests
# beside the library's own. Included by this folder's CMakeLists.txt after trven832 is declared.
target_sources(trven832 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EngTheFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngTheFilesRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngTheFilesMachine.cpp)
target_link_libraries(trven832 PRIVATE KorLaserPower)

# Tests of the job class, by job step, on the port simulator and the virtual clock.
set(ENGTHEFILES_TEST_LIBS trven832_core trvdev32_core trvdriver_core TarvoPortSimulator TarvoBoardModels
  TarvoRecordingMachine TestingDesignFiles StationUIBase TrvBuffer TrvRst32)
pkg_check_modules(ENGTHEFILES_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
foreach(group rows jumps machine keys)
  tarvo_add_test(engthefiles_${group}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engthefiles_${group}_test.cpp
    LIBS ${ENGTHEFILES_TEST_LIBS}
    PkgConfig::ENGTHEFILES_TIFF)
endforeach()

# The row path of a whole job against its yardsticks, through the exports. It compiles the
# engine in (trven832_core), so that a yardstick can make a job object of a chosen class.
tarvo_add_bench(trven832_row_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/trven832_row_bench.cpp
  LIBS trven832_core StationUIBase TrvBuffer TrvRst32 PkgConfig::ENGTHEFILES_TIFF)
