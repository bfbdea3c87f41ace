# The marching-cubes edge and triangle tables, as data a Debian package ships:
# PCL's pcl/surface/marching_cubes.h (package libpcl-dev), Paul Bourke's
# published tables. The header is taken from an installed PCL when there is
# one, else from the package file alone (`apt-get download libpcl-dev`, then
# `dpkg-deb`), so that the build needs neither PCL nor its ~400 dependencies.
# VISTRADA_MARCHING_CUBES_HEADER names another copy of the header.
#
# vistrada_marching_cubes_tables(OUT) writes our table source from it into
# the build tree and sets OUT to its path.

set(VISTRADA_MARCHING_CUBES_HEADER "" CACHE FILEPATH
  "pcl/surface/marching_cubes.h to take the marching-cubes tables from (empty: find or fetch it)")
option(VISTRADA_MARCHING_CUBES_FROM_PACKAGE
  "Take the marching-cubes tables from the libpcl-dev package file even when PCL is installed" OFF)

function(vistrada_fetch_marching_cubes_header out_var)
  set(dir ${CMAKE_BINARY_DIR}/marching-cubes)
  set(header ${dir}/marching_cubes.h)
  if(EXISTS ${header})
    set(${out_var} ${header} PARENT_SCOPE)
    return()
  endif()
  message(STATUS "Fetching the marching-cubes tables from Debian's libpcl-dev package")
  file(REMOVE_RECURSE ${dir}/package)
  file(MAKE_DIRECTORY ${dir}/package)
  execute_process(COMMAND apt-get download libpcl-dev
    WORKING_DIRECTORY ${dir}/package RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  file(GLOB packages ${dir}/package/libpcl-dev_*.deb)
  if(NOT status EQUAL 0 OR NOT packages)
    message(FATAL_ERROR "The marching-cubes tables come from Debian's libpcl-dev package, and "
      "`apt-get download libpcl-dev` failed (${status}): ${errors}\n"
      "Run `apt-get update` (the package lists may be missing or old), install libpcl-dev, "
      "or set VISTRADA_MARCHING_CUBES_HEADER to a copy of pcl/surface/marching_cubes.h.")
  endif()
  list(GET packages 0 package)
  execute_process(
    COMMAND sh -c "dpkg-deb --fsys-tarfile \"$1\" | tar -xO --wildcards '*/pcl/surface/marching_cubes.h' > \"$2\""
      extract ${package} ${header}.part
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  file(SIZE ${header}.part size)
  if(NOT status EQUAL 0 OR size EQUAL 0)
    file(REMOVE ${header}.part)
    message(FATAL_ERROR "pcl/surface/marching_cubes.h could not be taken out of ${package}: ${errors}")
  endif()
  file(RENAME ${header}.part ${header})
  file(REMOVE_RECURSE ${dir}/package)
  set(${out_var} ${header} PARENT_SCOPE)
endfunction()

# The text between the braces of the table declared by `declaration`.
function(vistrada_table_text text declaration out_var)
  string(FIND "${text}" "${declaration}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${VISTRADA_MARCHING_CUBES_SOURCE} has no \"${declaration}\"")
  endif()
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "{" open)
  string(FIND "${rest}" "};" close)
  math(EXPR open "${open} + 1")
  math(EXPR length "${close} - ${open}")
  string(SUBSTRING "${rest}" ${open} ${length} body)
  # Numbers, commas and braces only: anything else is not the table we know.
  if(NOT body MATCHES "^[-0-9a-fA-Fx ,{}\r\n\t]+$")
    message(FATAL_ERROR "${VISTRADA_MARCHING_CUBES_SOURCE}: the table \"${declaration}\" holds more than numbers")
  endif()
  set(${out_var} "${body}" PARENT_SCOPE)
endfunction()

function(vistrada_marching_cubes_tables out_var)
  if(VISTRADA_MARCHING_CUBES_HEADER)
    set(header ${VISTRADA_MARCHING_CUBES_HEADER})
  else()
    file(GLOB installed /usr/include/pcl-*/pcl/surface/marching_cubes.h)
    if(installed AND NOT VISTRADA_MARCHING_CUBES_FROM_PACKAGE)
      list(GET installed 0 header)
    else()
      vistrada_fetch_marching_cubes_header(header)
    endif()
  endif()
  set(VISTRADA_MARCHING_CUBES_SOURCE ${header})
  file(READ ${header} text)
  vistrada_table_text("${text}" "edgeTable[256] =" EDGE_TABLE)
  vistrada_table_text("${text}" "triTable[256][16] =" TRIANGLE_TABLE)
  set(source ${CMAKE_BINARY_DIR}/generated/kyr_marching_cubes_tables.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/scene/effects/surfaces/kyr_marching_cubes_tables.cpp.in ${source} @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  set(${out_var} ${source} PARENT_SCOPE)
endfunction()
