cmake_minimum_required(VERSION 3.25)
# Fails when a source of LAYER_DIR includes a platform header other than the
# ALLOWED ones (a ;-separated list of file names): the player core uses the
# platform's module loading and debug channel, nothing of its windows,
# message boxes or resources.
file(GLOB sources ${LAYER_DIR}/*.h ${LAYER_DIR}/*.cpp)
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^#include \"platform/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"platform/([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header IN_LIST ALLOWED)
      string(APPEND found "${source}: platform/${header}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "platform headers the layer must not use:\n${found}")
endif()
