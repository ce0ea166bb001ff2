# The job classes beside CEngTheFiles: the plotting job and the job of the KOR90xx laser
# engravers. Their sources go into trven832, their tests beside the base job's. Included by this
# folder's CMakeLists.txt after EngTheFiles.cmake.
target_sources(trven832 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PlotTheFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngTheFilesKOR90xx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultibeamTheFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Advance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZebTheFiles.cpp)

foreach(group plot kor90xx multibeam)
  tarvo_add_test(engthefiles_${group}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engthefiles_${group}_test.cpp
    LIBS ${ENGTHEFILES_TEST_LIBS} PkgConfig::ENGTHEFILES_TIFF)
endforeach()
# The multi-beam job end to end on the emulated machine, in the same program.
target_sources(engthefiles_multibeam_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/multibeam_end_to_end_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/exposer_end_to_end_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/engthefiles_exposer_test.cpp)
# The multi-beam job's hot paths against their yardsticks.
tarvo_add_bench(trven832_multibeam_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/trven832_multibeam_bench.cpp
  LIBS trven832_core StationUIBase TrvBuffer TrvRst32 TarvoPortSimulator PkgConfig::ENGTHEFILES_TIFF)
# The exposer jobs' block layouts against their yardsticks.
tarvo_add_bench(trven832_exposer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/trven832_exposer_bench.cpp
  LIBS trven832_core StationUIBase TrvBuffer TrvRst32 TarvoPortSimulator PkgConfig::ENGTHEFILES_TIFF)
