# The runners that start the built programs and check what they write, always built
# for the machine the tests run on. Included here and by host/, which builds them on
# their own when the programs are built for another system. Set console_program_dir,
# the runners' default folder of the programs, before including.
set(runner_dir ${CMAKE_CURRENT_LIST_DIR})

include(${runner_dir}/../cases/cases.cmake)

add_library(test_support STATIC ${runner_dir}/process.cpp)
target_link_libraries(test_support PUBLIC GTest::gtest dialogue_cases)
target_compile_definitions(test_support PRIVATE PROGRAM_DIR="${console_program_dir}")
target_include_directories(test_support PUBLIC ${runner_dir})

# The test the tables of cases/ instantiate, each case a test of its own, and the
# searches too long for a table (in no library: a runner that links the test without a
# table would report it uninstantiated).
set(dialogue_sources ${runner_dir}/dialogue.cpp ${runner_dir}/dialogue_tables.cpp
                     ${runner_dir}/dialogue_searches.cpp)
# Write errors, closed readers and endless input.
set(stream_sources ${runner_dir}/stream_test.cpp)
