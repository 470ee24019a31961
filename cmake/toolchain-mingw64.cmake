# Cross-compiling Grinpad for 64-bit Windows with the mingw-w64 POSIX-threads g++.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRINPAD_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GRINPAD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GRINPAD_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${GRINPAD_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GRINPAD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-times are linked in, so the executables need no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Reproducible output whatever the sources say: a use of __DATE__, __TIME__ or __TIMESTAMP__
# (in C, C++ or a resource script) is an error, and the source and build folders are written
# as "." and "build" wherever the compiler would embed a path (__FILE__, std::source_location,
# debug information). The build folder is mapped last so that it wins when it lies inside
# the source folder.
# (Quoted, for folders with spaces in their names.)
set(grinpad_reproducible_flags
  "-Werror=date-time \"-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.\" \"-ffile-prefix-map=${CMAKE_BINARY_DIR}=build\"")
set(CMAKE_C_FLAGS_INIT "${grinpad_reproducible_flags}")
set(CMAKE_CXX_FLAGS_INIT "${grinpad_reproducible_flags}")
set(CMAKE_RC_FLAGS_INIT "--preprocessor-arg=-Werror=date-time")
