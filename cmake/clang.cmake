# Builds with Clang when it is installed; otherwise with the default compiler, and the
# parts that need Clang say so and are skipped.
find_program(CONSOLE_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14)
if(CONSOLE_CLANGXX)
  set(CMAKE_CXX_COMPILER ${CONSOLE_CLANGXX})
else()
  message(WARNING "clang++ not found: building with the default compiler")
endif()
