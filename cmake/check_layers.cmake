# The layering of src/: which folder may include which. Run as a script:
#   cmake -DSRC_DIR=<dir> -P cmake/check_layers.cmake
# It fails, naming each offending file and include, when a folder includes a
# folder on its own line or a higher one, or when a folder under SRC_DIR is
# in no line of the table.

# The folders of src/, lowest first. A file includes headers of its own
# folder and of folders on lower lines only; folders on one line are peers
# and include none of each other. The files directly in src/ are the entry
# points and stand above every folder. A new subsystem takes the lowest line
# its includes allow.
cmake_minimum_required(VERSION 3.25)
set(POMKI_LAYERS
  "base"
  "platform"
  "script"
  "project"
  "gfx audio debugger"
  "input capture"
  "game"
  "pause export"
  "session scaffold"
  "tools"
  "cli")

# Edges still being moved down, as "from -> to"; empty when the table holds
# without exception.
set(POMKI_LAYER_ALLOWANCES)

if(NOT SRC_DIR OR NOT IS_DIRECTORY "${SRC_DIR}")
  message(FATAL_ERROR "check_layers: SRC_DIR must name the source folder (got '${SRC_DIR}')")
endif()

set(level 0)
set(known)
foreach(line IN LISTS POMKI_LAYERS)
  string(REPLACE " " ";" folders "${line}")
  foreach(folder IN LISTS folders)
    set(level_of_${folder} ${level})
    list(APPEND known ${folder})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

get_filename_component(root "${SRC_DIR}/.." ABSOLUTE)
set(faults)
set(allowances_used)

file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SRC_DIR}" "${SRC_DIR}/*")
list(SORT entries)
foreach(folder IN LISTS entries)
  if(NOT IS_DIRECTORY "${SRC_DIR}/${folder}")
    continue()
  endif()
  if(NOT folder IN_LIST known)
    list(APPEND faults "src/${folder} is in no layer: give it a line in cmake/check_layers.cmake")
    continue()
  endif()
  file(GLOB_RECURSE sources "${SRC_DIR}/${folder}/*")
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    file(RELATIVE_PATH shown "${root}" "${source}")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${include}")
      string(REGEX REPLACE "/.*" "" target "${header}")
      if(target STREQUAL folder OR NOT target IN_LIST known)
        continue()
      endif()
      if("${folder} -> ${target}" IN_LIST POMKI_LAYER_ALLOWANCES)
        list(APPEND allowances_used "${folder} -> ${target}")
        continue()
      endif()
      if(NOT level_of_${target} LESS level_of_${folder})
        list(APPEND faults "${shown} includes \"${header}\": ${target} is not below ${folder}")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(allowance IN LISTS POMKI_LAYER_ALLOWANCES)
  if(NOT allowance IN_LIST allowances_used)
    list(APPEND faults "the allowance \"${allowance}\" is used by no include: remove it")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The layering of src/ does not hold (cmake/check_layers.cmake):\n  ${text}")
endif()
