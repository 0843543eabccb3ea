# The page's statement steps: in the web build each program is compiled from a copy that
# web/instrument.py makes with clang's parser (Debian: python3-clang-14, libclang1-14),
# in the build folder. The sources themselves are never rewritten, and no other build
# sees the tool or its copies.
set(console_trace_python "")
foreach(candidate python3 /usr/bin/python3)
  find_program(found NAMES ${candidate} NO_CACHE)
  if(found)
    execute_process(COMMAND ${found} -c "import clang.cindex; clang.cindex.Index.create()"
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(NOT failed)
      set(console_trace_python ${found})
      break()
    endif()
  endif()
  unset(found)
endforeach()
if(NOT console_trace_python)
  message(FATAL_ERROR "The page's statement steps need clang's parser from Python: "
                      "apt-get install python3-clang-14 libclang1-14")
endif()

set(console_traced ${CMAKE_BINARY_DIR}/traced)
# The tool reads a program as the compiler does: through the frame's public headers.
set(console_trace_includes "-I$<JOIN:$<TARGET_PROPERTY:console,INTERFACE_INCLUDE_DIRECTORIES>,;-I>")
set(console_trace_tables "")

# The copy of SOURCE that program NAME is compiled from, in VARIABLE.
function(console_traced_source name source variable)
  set(copy ${console_traced}/${name}.cpp)
  set(table ${console_traced}/${name}.json)
  add_custom_command(
    OUTPUT ${copy} ${table}
    COMMAND ${console_trace_python} ${PROJECT_SOURCE_DIR}/web/instrument.py
            ${PROJECT_SOURCE_DIR}/${source} ${copy} ${table} ${copy}.d
            -- "${console_trace_includes}"
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/web/instrument.py
    DEPFILE ${copy}.d
    COMMENT "Instrumenting ${source} for the page's steps"
    VERBATIM COMMAND_EXPAND_LISTS)
  set(${variable} ${copy} PARENT_SCOPE)
  set(console_trace_tables ${console_trace_tables} "${name}=${table}" PARENT_SCOPE)
endfunction()

# The table of every program's steps and variables, as a script for the page (made here,
# beside the copies: a build step's outputs are seen in their own folder only).
function(console_trace_script script)
  list(TRANSFORM console_trace_tables REPLACE "^[^=]*=" "" OUTPUT_VARIABLE tables)
  add_custom_command(OUTPUT ${script}
                     COMMAND ${console_trace_python} ${PROJECT_SOURCE_DIR}/web/instrument.py
                             --script ${script} ${console_trace_tables}
                     DEPENDS ${tables} ${PROJECT_SOURCE_DIR}/web/instrument.py VERBATIM)
  add_custom_target(page-steps ALL DEPENDS ${script})
  # After the programs, whose builds make the tables: never two makers of one copy at once.
  add_dependencies(page-steps ${CONSOLE_PROGRAMS})
endfunction()
