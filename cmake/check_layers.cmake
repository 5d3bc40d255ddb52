# Checks that every include of the program's sources runs down the layer
# order (or within its own folder):
#   base < platform < store < ui < analysis, charts, maintenance < shell
# The link of the layer libraries catches calls against the order; this
# check also catches inline functions, templates and constants.
# The back ends (platform/backends/<name>/) are chosen by the shell alone:
# only src/shell and the files of the same back end include them.
# Run: cmake -DSOURCE_DIR=<checkout> -P cmake/check_layers.cmake
set(rank_base 0)
set(rank_platform 1)
set(rank_store 2)
set(rank_ui 3)
set(rank_analysis 4)
set(rank_charts 4)
set(rank_maintenance 4)
set(rank_shell 5)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(wrong "")
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder ${source})
  if(NOT DEFINED rank_${folder})
    string(APPEND wrong "  ${source}: folder ${folder} has no place in the layer order\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
    if(NOT DEFINED rank_${target})
      continue()  # a header of another kind (tests, generated)
    endif()
    if(rank_${target} GREATER rank_${folder} OR
       (rank_${target} EQUAL rank_${folder} AND NOT target STREQUAL folder))
      string(APPEND wrong "  ${source}: ${line}\n")
    elseif(line MATCHES "\"platform/backends/([^\"/]+)/" AND NOT folder STREQUAL "shell")
      set(backend ${CMAKE_MATCH_1})
      if(NOT source MATCHES "^platform/backends/${backend}/")
        string(APPEND wrong "  ${source}: ${line} (only the shell chooses a back end)\n")
      endif()
    endif()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "Includes against the layer order:\n${wrong}")
endif()
