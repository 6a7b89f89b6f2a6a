# SPDX-License-Identifier: GPL-3.0-or-later
# Fails unless the module graph table in README.md's developer part is exactly the graph of
# src/: module A uses B when a file of src/A/ includes "B/..." or src/A/CMakeLists.txt names
# tavrel_B. Run as cmake -DSOURCE_DIR=<the source tree> -P check_module_graph.cmake.
cmake_minimum_required(VERSION 3.25)

# Edges the code has that the graph leaves out, each to be removed by the change named.
# Issue 25 item 1: the page renderer takes author's ButtonRect and page heights and writes the
# sub-picture file through author; it and the menu preview read project's nodes.
set(known_exceptions "menu>author" "menu>project")

file(GLOB module_dirs LIST_DIRECTORIES true "${SOURCE_DIR}/src/*")
set(modules "")
foreach(dir ${module_dirs})
  if(IS_DIRECTORY "${dir}")
    get_filename_component(name "${dir}" NAME)
    list(APPEND modules ${name})
  endif()
endforeach()

# The edges of the code, as "a>b".
set(code_edges "")
foreach(module ${modules})
  file(GLOB files "${SOURCE_DIR}/src/${module}/*.h" "${SOURCE_DIR}/src/${module}/*.cpp")
  set(used "")
  foreach(file ${files})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z_]+)/.*" "\\1" target "${line}")
      list(APPEND used ${target})
    endforeach()
  endforeach()
  set(cmake_file "${SOURCE_DIR}/src/${module}/CMakeLists.txt")
  if(EXISTS "${cmake_file}")
    file(STRINGS "${cmake_file}" lines)
    foreach(line ${lines})
      string(REGEX REPLACE "#.*" "" line "${line}")
      string(REGEX MATCHALL "tavrel_[a-z]+" names "${line}")
      foreach(name ${names})
        string(REGEX REPLACE "^tavrel_" "" target "${name}")
        list(APPEND used ${target})
      endforeach()
    endforeach()
  endif()
  foreach(target ${used})
    if(NOT target STREQUAL module AND target IN_LIST modules)
      list(APPEND code_edges "${module}>${target}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES code_edges)

# The edges of README's table: rows "| module | a, b |" under the header "| module | uses |".
# Read whole and cut by regular expression: file(STRINGS) would let the text's brackets and
# semicolons run lines together.
file(READ "${SOURCE_DIR}/README.md" readme)
string(REGEX MATCH "\n\\| module \\| uses \\|\n\\|[-|]+\\|\n(\\|[^\n]*\n)+" table "${readme}")
string(REGEX REPLACE "\n" ";" rows "${table}")
set(readme_edges "")
set(readme_modules "")
foreach(row ${rows})
  if(row MATCHES "^\\|[ \t]*([a-z]+)[ \t]*\\|([^|]*)\\|$" AND NOT CMAKE_MATCH_1 STREQUAL "module")
    set(module "${CMAKE_MATCH_1}")
    list(APPEND readme_modules ${module})
    string(REGEX MATCHALL "[a-z]+" targets "${CMAKE_MATCH_2}")
    foreach(target ${targets})
      list(APPEND readme_edges "${module}>${target}")
    endforeach()
  endif()
endforeach()

set(faults "")
# Adds "<item><text>" to faults for each item of the list named items missing from the lists
# named by the remaining arguments.
function(report_missing items text)
  foreach(item ${${items}})
    set(found FALSE)
    foreach(list ${ARGN})
      if(item IN_LIST ${list})
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      list(APPEND faults "${item}${text}")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

if(NOT readme_modules)
  list(APPEND faults "README.md has no table headed \"| module | uses |\"")
endif()
report_missing(modules " (in src/) has no row in README.md's module graph" readme_modules)
report_missing(code_edges ": src/ has this edge, README.md's module graph does not"
               readme_edges known_exceptions)
report_missing(readme_edges ": README.md's module graph has this edge, src/ does not" code_edges)
report_missing(known_exceptions ": gone from src/; remove it from the known exceptions" code_edges)

if(faults)
  string(REPLACE ";" "\n" text "${faults}")
  message(FATAL_ERROR "The module graph does not match (a>b: a uses b):\n${text}")
endif()
list(LENGTH code_edges count)
message(STATUS "Module graph: ${count} edges, as README.md shows")
