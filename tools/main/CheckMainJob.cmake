# Runs the main job twice in a fresh user data root holding a setup store and a stale file of an
# earlier run, then checks what it printed and left behind each time.
file(REMOVE_RECURSE ${HOME_DIR})
file(MAKE_DIRECTORY ${HOME_DIR})
file(WRITE ${HOME_DIR}/registry.sqlite "the operator's setup store, device KOR8002")

foreach(run 1 2)
  file(MAKE_DIRECTORY ${HOME_DIR}/main-job)
  file(WRITE ${HOME_DIR}/main-job/stale.txt "left by an earlier run")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TARVO_HOME=${HOME_DIR} --unset=TARVO_INSTALL ${PROGRAM}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "main job run ${run} failed (${result}):\n${output}${errors}")
  endif()
  foreach(line "Main job root: ${HOME_DIR}/main-job"
               "Monitor profile: ${HOME_DIR}/main-job/system/color/Monitor.icm"
               "Import profile: ${HOME_DIR}/main-job/drives/c/sRGB.icm"
               "Device set to KO7000"
               "Design file: C:\\PATT\\SAMPLE.GRT (${HOME_DIR}/main-job/drives/c/PATT/SAMPLE.GRT)"
               "Engraving: 100 %"
               "Emulation TIFF: C:\\_Emulate_01.tif (${HOME_DIR}/main-job/drives/c/_Emulate_01.tif)"
               "Log: C:\\TEMP\\TRVSERV.TSC (${HOME_DIR}/main-job/drives/c/TEMP/TRVSERV.TSC)"
               "Rows: 6000 lines of 12753 pixels"
               "The emulation TIFF equals the screened design bit for bit.")
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "main job run ${run} did not print \"${line}\":\n${output}")
    endif()
  endforeach()
  foreach(file system/color/Monitor.icm drives/c/sRGB.icm drives/c/PATT/SAMPLE.GRT drives/c/_Emulate_01.tif)
    if(NOT EXISTS ${HOME_DIR}/main-job/${file})
      message(FATAL_ERROR "${file} is not where the main job said")
    endif()
  endforeach()
  if(EXISTS ${HOME_DIR}/main-job/stale.txt)
    message(FATAL_ERROR "the main job's root was not emptied at the start of run ${run}")
  endif()
  file(READ ${HOME_DIR}/registry.sqlite store)
  if(NOT store STREQUAL "the operator's setup store, device KOR8002")
    message(FATAL_ERROR "the main job touched the user's setup store")
  endif()
  file(GLOB entries RELATIVE ${HOME_DIR} ${HOME_DIR}/*)
  list(SORT entries)
  if(NOT entries STREQUAL "main-job;registry.sqlite")
    message(FATAL_ERROR "the main job wrote outside its root: ${entries}")
  endif()
endforeach()
