# Cross build for Windows x86-64 with clang's MinGW target (x86_64-w64-mingw32): MinGW-w64's
# headers and libraries, the posix-threads libstdc++ of MinGW's GCC, lld as the linker. Tests
# run under Wine, as with cmake/mingw-w64.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)

# clang does not find the C++ library of a GCC whose folder carries the thread model in its name
# (12-posix): the newest posix one is named here, its headers and its libraries.
file(GLOB NSVC_MINGW_GCC_DIRS /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
list(SORT NSVC_MINGW_GCC_DIRS COMPARE NATURAL)
list(GET NSVC_MINGW_GCC_DIRS -1 NSVC_MINGW_GCC)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${NSVC_MINGW_GCC}/include/c++
    ${NSVC_MINGW_GCC}/include/c++/x86_64-w64-mingw32 ${NSVC_MINGW_GCC}/include/c++/backward)
# MinGW's GCC keeps thread-local variables (libstdc++'s among them) in emulated TLS: so must we.
set(CMAKE_C_FLAGS_INIT "-femulated-tls")
set(CMAKE_CXX_FLAGS_INIT "-femulated-tls")
# The posix thread model's library, which MinGW's g++-posix links by itself; lld takes archives
# in any order, so it may come before the objects that need it.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${NSVC_MINGW_GCC} -lpthread")
endforeach()
