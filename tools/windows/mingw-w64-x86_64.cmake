# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# variant with POSIX threads, which JUCE's std::thread and std::mutex need).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=tools/windows/mingw-w64-x86_64.cmake
#
# Everything links statically (the C++ runtime, libgcc and winpthreads included), so the binaries
# import Windows' own system libraries only and need no DLLs beside them.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(LUSTRINE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUSTRINE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUSTRINE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LUSTRINE_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${LUSTRINE_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${LUSTRINE_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers of the target come from the cross root only; programs run on the build
# machine (juceaide, patch, git) come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${LUSTRINE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows keeps the stack 16-byte aligned, and GCC's mingw-w64 target spills 32- and 64-byte
# vectors with aligned moves all the same (GCC bug 54412): the assembler writes every aligned
# vector move as an unaligned one, which costs nothing on aligned data.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

set(lustrine_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${lustrine_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${lustrine_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${lustrine_static_runtime}")
