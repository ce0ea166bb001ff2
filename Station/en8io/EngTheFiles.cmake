# The engraving job class CEngTheFiles: its sources go into the trven832 library, its tests
# beside the library's own. Included by this folder's CMakeLists.txt after trven832 is declared.
target_sources(trven832 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EngTheFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngTheFilesRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngTheFilesMachine.cpp)
target_link_libraries(trven832 PRIVATE KorLaserPower)
