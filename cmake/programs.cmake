# Reads programs.txt, the one list of what each program is, for every part of the build:
#   CONSOLE_PROGRAMS                  the names, in the order of the list
#   program_lines                     its lines, comments left out
#   console_program_<name>_folder     and _answers, _description, _portuguese, _suite
#                                     (the name of its dialogue table: SumTwo for sum-two)
# and writes the same into programs.inc, a table for the C++ tools that need it (the
# checker carries it built in: an installed checker has no source tree to read).
# Included by the project and by the runners' own build (tests/host/).
if(DEFINED CONSOLE_PROGRAMS_INCLUDE_DIR)
  return()
endif()
set(programs_file ${CMAKE_CURRENT_LIST_DIR}/../programs.txt)
cmake_path(NORMAL_PATH programs_file)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${programs_file})
file(STRINGS ${programs_file} program_lines REGEX "^[a-z]")
# A semicolon would part a line in two wherever the build handles it as a list.
file(STRINGS ${programs_file} parted REGEX "^[a-z].*;")
if(parted)
  message(FATAL_ERROR "programs.txt: a program's line holds a ';', which the build cannot "
                      "keep; write ',' or '(...)' instead")
endif()

# The text as a C++ string literal, which is also a JSON string for plain ASCII.
function(console_quoted text variable)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${variable} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(CONSOLE_PROGRAMS "")
set(table "// Made by the build from programs.txt, one line per program:\n\
// PROGRAM_LINE(suite, name, folder, answers, description, portuguese)\n")
foreach(line IN LISTS program_lines)
  # Plain ASCII: what the page, a terminal and a Windows read-me show alike.
  if(NOT line MATCHES "^[\t -~]+$" OR NOT line MATCHES
     "^([a-z0-9-]+)[ \t]+([a-z-]+)[ \t]+([^ \t]+)[ \t]+([^|]*[^ \t|])[ \t]+\\|[ \t]+([^|]+)$")
    message(FATAL_ERROR "programs.txt: cannot read the line '${line}' "
                        "(name, folder, answers, description | Portuguese description)")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(console_program_${name}_folder ${CMAKE_MATCH_2})
  set(answers ${CMAKE_MATCH_3})
  set(console_program_${name}_description "${CMAKE_MATCH_4}")
  string(STRIP "${CMAKE_MATCH_5}" console_program_${name}_portuguese)
  if(NOT answers MATCHES "^(-|([0-9]*[indrm],)*[0-9]*[indrm](\\.\\.-?[0-9]+(\\.[0-9]+)?)?)$")
    message(FATAL_ERROR "programs.txt: ${name} asks for '${answers}', which is none of "
                        "the answers that its comments describe")
  endif()
  if(answers STREQUAL "-")
    set(answers "")
  endif()
  set(console_program_${name}_answers "${answers}")
  if(name IN_LIST CONSOLE_PROGRAMS)
    message(FATAL_ERROR "programs.txt: ${name} is listed twice")
  endif()
  list(APPEND CONSOLE_PROGRAMS ${name})
  # Each word capitalised, the dashes dropped.
  string(REPLACE "-" ";" words ${name})
  set(suite "")
  foreach(word IN LISTS words)
    string(SUBSTRING ${word} 0 1 first)
    string(SUBSTRING ${word} 1 -1 others)
    string(TOUPPER ${first} first)
    string(APPEND suite ${first} ${others})
  endforeach()
  set(console_program_${name}_suite ${suite})
  set(row "PROGRAM_LINE(${suite}")
  foreach(field name folder answers description portuguese)
    if(field STREQUAL "name")
      console_quoted("${name}" quoted)
    else()
      console_quoted("${console_program_${name}_${field}}" quoted)
    endif()
    string(APPEND row ", ${quoted}")
  endforeach()
  string(APPEND table "${row})\n")
endforeach()

set(CONSOLE_PROGRAMS_INCLUDE_DIR ${CMAKE_BINARY_DIR}/programs)
# Written only when it changes, so that a configure rebuilds nothing by itself.
file(WRITE ${CONSOLE_PROGRAMS_INCLUDE_DIR}/programs.inc.new ${table})
configure_file(${CONSOLE_PROGRAMS_INCLUDE_DIR}/programs.inc.new
               ${CONSOLE_PROGRAMS_INCLUDE_DIR}/programs.inc COPYONLY)
