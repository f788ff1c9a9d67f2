# Checks the boundaries of src/ that the compiler cannot see (run with
# cmake -DSOURCE_DIR=<root> -P boundaries.cmake):
# - core makes no system call: none of its files includes a header of the
#   system's own interfaces or Qt's process class;
# - no include circle: a file and its header are one unit (X.h, X.cpp), and
#   the units' includes of each other form no circle.
# Fails with the offending files or the circle named.

cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)

set(failures "")

# Headers that reach the operating system past Qt Core's portable classes.
set(system_headers
  "unistd\\.h" "fcntl\\.h" "sys/[a-z_/]+\\.h" "signal\\.h" "csignal" "dirent\\.h" "poll\\.h"
  "spawn\\.h" "pwd\\.h" "windows\\.h" "QProcess" "QtCore/QProcess" "QLockFile" "QSharedMemory"
  "QDBus[A-Za-z]*" "QtDBus/[A-Za-z]*")
list(JOIN system_headers "|" system_pattern)
foreach(source IN LISTS sources)
  if(source MATCHES "^src/core/")
    file(STRINGS ${SOURCE_DIR}/${source} bad REGEX "^[ \t]*#[ \t]*include[ \t]*<(${system_pattern})>")
    if(bad)
      string(APPEND failures "${source} reaches the system (${bad}): such code goes to src/system/\n")
    endif()
  endif()
endforeach()

# Units and their edges.
set(units "")
foreach(source IN LISTS sources)
  get_filename_component(unit ${source} NAME_WE)
  list(APPEND units ${unit})
endforeach()
list(REMOVE_DUPLICATES units)
foreach(source IN LISTS sources)
  get_filename_component(unit ${source} NAME_WE)
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    get_filename_component(target ${included} NAME_WE)
    if(NOT target STREQUAL unit AND target IN_LIST units)
      list(APPEND edges_${unit} ${target})
    endif()
  endforeach()
  if(DEFINED edges_${unit})
    list(REMOVE_DUPLICATES edges_${unit})
  endif()
endforeach()

# Depth-first search: a unit met again while it is on the path closes a circle.
function(visit unit path)
  if(DEFINED state_${unit})
    set(done ${state_${unit}})
  else()
    set(done "")
  endif()
  if(done STREQUAL "finished")
    return()
  endif()
  if(done STREQUAL "open")
    list(JOIN path " -> " shown)
    set(circle "${shown} -> ${unit}" PARENT_SCOPE)
    set(found_circle "${found_circle}include circle: ${shown} -> ${unit}\n" PARENT_SCOPE)
    return()
  endif()
  set(state_${unit} "open" PARENT_SCOPE)
  set(state_${unit} "open")
  list(APPEND path ${unit})
  foreach(next IN LISTS edges_${unit})
    visit(${next} "${path}")
    foreach(other IN LISTS units)
      if(DEFINED state_${other})
        set(state_${other} ${state_${other}} PARENT_SCOPE)
      endif()
    endforeach()
    set(found_circle "${found_circle}" PARENT_SCOPE)
  endforeach()
  set(state_${unit} "finished" PARENT_SCOPE)
endfunction()

set(found_circle "")
foreach(unit IN LISTS units)
  visit(${unit} "")
endforeach()
string(APPEND failures "${found_circle}")

if(failures)
  message(FATAL_ERROR "Source boundaries broken:\n${failures}")
endif()
