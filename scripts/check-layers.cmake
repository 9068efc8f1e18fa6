cmake_minimum_required(VERSION 3.16)
# Fails the build when a lower folder of src/ reaches up. Called with
#   -DSRC_DIR=<src> -DWIDGETS_DIR=<the QtWidgets include folder>
# - platform/ includes only platform/: it is the ground every other folder stands on.
# - geometry/ includes only geometry/ and platform/, and no QtWidgets header (so no widget and no
#   graphics item): the clipping, offset, nesting, flattening, text outline and pixel engines
#   work on paths, polygons and images alone, and are tested and benchmarked without a window.
# - model/ includes only model/, geometry/ and platform/: the scene reaches its selection box,
#   its sketcher and its layers tree through the interfaces of model/sceneparts.h.
# - job/ includes only job/, model/, geometry/, planner/ and platform/, and no QtWidgets header:
#   the job pipeline is pure logic, and what it needs from the user it asks through a callback
#   or a signal.
file(GLOB widget_headers RELATIVE ${WIDGETS_DIR} ${WIDGETS_DIR}/*)
set(offenders)

function(check_folder folder allowed no_widgets)
  file(GLOB files ${SRC_DIR}/${folder}/*.cpp ${SRC_DIR}/${folder}/*.h)
  string(REPLACE ";" ", " allowed_text "${allowed}")
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/[^\"]*\"")
        if(NOT CMAKE_MATCH_1 IN_LIST allowed)
          list(APPEND offenders "${file}: ${line} (${folder}/ may include only ${allowed_text})")
        endif()
      elseif(no_widgets AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
        set(header "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "^QtWidgets/" "" name "${header}")
        if(header MATCHES "^QtWidgets(/|$)" OR name IN_LIST widget_headers)
          list(APPEND offenders "${file}: <${header}> (${folder}/ includes no QtWidgets header)")
        endif()
      endif()
    endforeach()
  endforeach()
  set(offenders ${offenders} PARENT_SCOPE)
endfunction()

check_folder(platform "platform" FALSE)
check_folder(geometry "geometry;platform" TRUE)
check_folder(model "model;geometry;platform" FALSE)
check_folder(job "job;model;geometry;planner;platform" TRUE)

if(offenders)
  string(REPLACE ";" "\n  " offenders "${offenders}")
  message(FATAL_ERROR "Includes that reach up:\n  ${offenders}")
endif()
