# The dialogue tables as a library of plain data, for the tests and the checker alike,
# with the list of programs they belong to. Included by the project and by the runners'
# own build (tests/host/).
if(NOT TARGET dialogue_cases)
  set(cases_dir ${CMAKE_CURRENT_LIST_DIR})
  include(${cases_dir}/../cmake/programs.cmake)
  add_library(dialogue_cases STATIC ${cases_dir}/cases.cpp ${cases_dir}/programs.cpp
              ${cases_dir}/frame.cpp ${cases_dir}/calculations.cpp ${cases_dir}/decisions.cpp
              ${cases_dir}/fixed-loops.cpp ${cases_dir}/bounded-loops.cpp
              ${cases_dir}/sentinel-loops.cpp)
  target_include_directories(dialogue_cases PUBLIC ${cases_dir} ${CONSOLE_PROGRAMS_INCLUDE_DIR})
endif()
