# Windows x86-64 programs built with the MinGW-w64 cross compiler (POSIX threads
# variant), run by wine when tested.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix) # GoogleTest enables C too
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian keeps wine64 out of the PATH unless the wine wrapper package is installed.
find_program(CONSOLE_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(CONSOLE_WINE NAMES wine64 wine REQUIRED)
# The test driver starts the frame's tests under wine itself, through a script that
# starts a program once more when wine failed to start it. The runners start the
# programs with wine directly, and do the same themselves.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-once-more ${CONSOLE_WINE})
set(CONSOLE_RUNNER_LAUNCHER ${CONSOLE_WINE})

# Wine's server comes and goes with the programs it runs, and a program that starts
# just as it goes now and then fails to start. The tests keep one running for their
# whole run: it waits for any server of the moment to end, then stays until killed
# (or half a minute after its last program, should the tests be interrupted).
find_program(CONSOLE_WINESERVER NAMES wineserver64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(CONSOLE_WINESERVER NAMES wineserver64 wineserver REQUIRED)
set(CONSOLE_EMULATOR_SETUP sh -c "'${CONSOLE_WINESERVER}' -w && exec '${CONSOLE_WINESERVER}' -p30 </dev/null >/dev/null 2>&1")
set(CONSOLE_EMULATOR_CLEANUP ${CONSOLE_WINESERVER} -k)
