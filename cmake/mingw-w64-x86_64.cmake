# Toolchain for a 64-bit Windows build with MinGW-w64 from a Linux host (Debian's
# g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<Qt for Windows> -DCMAKE_FIND_ROOT_PATH=<Qt for Windows> \
#         -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
# (QT_HOST_PATH: Debian's Qt 6, whose moc, uic and rcc the build runs.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_sv_mingw x86_64-w64-mingw32)
# The posix thread model, which Qt 6 for MinGW is built with (std::thread, std::mutex): one
# libstdc++ for Qt and the program. Debian's unsuffixed names are the win32 model.
set(CMAKE_C_COMPILER ${_sv_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_sv_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_sv_mingw}-windres)

# Headers and libraries come from the MinGW-w64 tree only, never from the host's /usr; the
# tools (moc, uic, rcc) are the host's. Packages are searched in both, for Qt given by path.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_sv_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
