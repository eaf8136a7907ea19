# 64-bit Win32 by default: 64-bit Wine runs on every x86_64 Linux host, the
# 32-bit part of Wine only where the kernel runs i386 code.
# -DVEL_ARCH=i686 selects the 32-bit build (the phone's own word size).
set(VEL_ARCH x86_64 CACHE STRING "Target processor: x86_64 or i686")
set_property(CACHE VEL_ARCH PROPERTY STRINGS x86_64 i686)

if(NOT VEL_ARCH MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "VEL_ARCH is x86_64 or i686, not '${VEL_ARCH}'.")
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VEL_ARCH})

set(VEL_TRIPLE ${VEL_ARCH}-w64-mingw32)
# Debian names the cross compilers' packages after the processor, with a
# dash for x86_64's underscore; a missing one is named rather than left as
# "compiler not found".
string(REPLACE "_" "-" vel_package_arch ${VEL_ARCH})
find_program(VEL_CXX_COMPILER_${VEL_ARCH} ${VEL_TRIPLE}-g++-posix)
if(NOT VEL_CXX_COMPILER_${VEL_ARCH})
  message(FATAL_ERROR "The ${VEL_ARCH} build needs ${VEL_TRIPLE}-g++-posix, which is not installed: "
    "install Debian's package g++-mingw-w64-${vel_package_arch}-posix (tools/install-deps.sh installs it with the rest).")
endif()
set(CMAKE_C_COMPILER   ${VEL_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEL_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${VEL_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VEL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
