# The support files (the two sibling scripts and the arrow pictures) live in support/.
# A build-tree program finds them beside its executable; a packaged program carries
# them inside itself and unpacks them at start.
set(ZEV_SUPPORT_FILES
  badgeboard.py
  badgepress.py
  images/gui/left-arrow.png
  images/gui/right-arrow.png)

function(zev_attach_support_files target)
  foreach(file ${ZEV_SUPPORT_FILES})
    if(EXISTS ${CMAKE_SOURCE_DIR}/support/${file})
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different
                ${CMAKE_SOURCE_DIR}/support/${file} $<TARGET_FILE_DIR:${target}>/${file})
    endif()
  endforeach()
endfunction()
