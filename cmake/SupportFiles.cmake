# The support files (the two sibling scripts and the arrow pictures) live in support/.
# A build-tree program finds them beside its executable, where the build copies them.
# The packaged program (ZEV_PACKAGED) carries them as Qt resources under
# :/zev-support/ and unpacks them at start into a private directory of its own.
set(ZEV_SUPPORT_FILES
  badgeboard.py
  badgepress.py
  images/gui/left-arrow.png
  images/gui/right-arrow.png)

# Gives `target` (and what links it) the header export/support_file_list.h, which
# holds ZEV_SUPPORT_FILES as the C++ array kSupportFiles.
function(zev_add_support_file_list target)
  set(ZEV_SUPPORT_FILE_ENTRIES "")
  foreach(file ${ZEV_SUPPORT_FILES})
    string(APPEND ZEV_SUPPORT_FILE_ENTRIES "\n    \"${file}\",")
  endforeach()
  list(LENGTH ZEV_SUPPORT_FILES ZEV_SUPPORT_FILE_COUNT)
  configure_file(${CMAKE_SOURCE_DIR}/src/export/support_file_list.h.in
                 ${CMAKE_BINARY_DIR}/generated/export/support_file_list.h @ONLY)
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()

# Embeds the support files into `target` as resources under :/zev-support/.
function(zev_embed_support_files target)
  set(sources)
  foreach(file ${ZEV_SUPPORT_FILES})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/support/${file})
  endforeach()
  qt_add_resources(${target} ${target}_support_files
    PREFIX /zev-support
    BASE ${CMAKE_SOURCE_DIR}/support
    FILES ${sources})
endfunction()

# Copies the support files into the folder of the executable `target`, and keeps the
# copies up to date whenever a file in support/ changes.
function(zev_copy_support_files_beside target)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(copies)
  foreach(file ${ZEV_SUPPORT_FILES})
    add_custom_command(OUTPUT ${folder}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/support/${file} ${folder}/${file}
      DEPENDS ${CMAKE_SOURCE_DIR}/support/${file}
      VERBATIM)
    list(APPEND copies ${folder}/${file})
  endforeach()
  add_custom_target(${target}_support_files ALL DEPENDS ${copies})
  add_dependencies(${target} ${target}_support_files)
endfunction()

function(zev_attach_support_files target)
  if(ZEV_PACKAGED)
    zev_embed_support_files(${target})
  else()
    zev_copy_support_files_beside(${target})
  endif()
endfunction()
