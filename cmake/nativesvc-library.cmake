# The library's targets. Every source is compiled once, into an object library; from it come
#   nativesvc            the shared library users link (nativesvc.dll / libnativesvc.so), which
#                        exports the public interface under include/nativesvc/ and nothing else;
#   nativesvc_internal   a static library of the same objects for our own tests, tools,
#                        benchmarks and fuzz targets, which reach the private interfaces (the
#                        platform layer, its call tables and clock) without them being shipped.
if(WIN32)
  set(NSVC_PLATFORM win32)
else()
  set(NSVC_PLATFORM posix)
endif()

set(NSVC_SRC ${CMAKE_CURRENT_LIST_DIR}/../src)
cmake_path(NORMAL_PATH NSVC_SRC)
set(NSVC_INCLUDE ${PROJECT_SOURCE_DIR}/include)

# Sources are picked up per folder: each subsystem owns its folder, and the platform layer
# contributes the portable files plus the implementation folder of the target OS.
file(GLOB_RECURSE NSVC_SOURCES CONFIGURE_DEPENDS ${NSVC_SRC}/*.cpp)
list(FILTER NSVC_SOURCES EXCLUDE REGEX "/src/platform/(win32|posix)/")
file(GLOB NSVC_PLATFORM_SOURCES CONFIGURE_DEPENDS ${NSVC_SRC}/platform/${NSVC_PLATFORM}/*.cpp)

add_library(nativesvc_objects OBJECT ${NSVC_SOURCES} ${NSVC_PLATFORM_SOURCES})
target_compile_features(nativesvc_objects PUBLIC cxx_std_20)
target_include_directories(nativesvc_objects
  PUBLIC $<BUILD_INTERFACE:${NSVC_INCLUDE}> PRIVATE ${NSVC_SRC})
# The library's own sources read the lean <windows.h> (the internet layer includes winsock2.h
# after it); a user's program gets the whole one from our headers, as it would by itself.
set(NSVC_OBJECT_DEFINITIONS $<$<BOOL:${WIN32}>:WIN32_LEAN_AND_MEAN>)
target_compile_definitions(nativesvc_objects PRIVATE NSVC_BUILDING_LIBRARY ${NSVC_OBJECT_DEFINITIONS})
set_target_properties(nativesvc_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
if(WIN32)
  set(NSVC_SYSTEM_LIBRARIES advapi32 user32 ole32 wininet shell32)
  # Debug information in every build type: the install step moves it out of the DLL into
  # nativesvc.dll.debug (cmake/nativesvc-split-debug.cmake), so it costs the shipped DLL nothing.
  target_compile_options(nativesvc_objects PRIVATE -g)
else()
  # The exported functions are not replaced from outside the library, so its own calls to them
  # (LOGTRACE to LogWrite, the writer to the clock and the file) may skip the PLT and be inlined.
  target_compile_options(nativesvc_objects PRIVATE -fno-semantic-interposition)
  find_package(CURL REQUIRED)
  set(NSVC_SYSTEM_LIBRARIES CURL::libcurl)
endif()
target_link_libraries(nativesvc_objects PRIVATE ${NSVC_SYSTEM_LIBRARIES})

add_library(nativesvc SHARED $<TARGET_OBJECTS:nativesvc_objects>)
add_library(nativesvc::nativesvc ALIAS nativesvc)
target_compile_features(nativesvc INTERFACE cxx_std_17)
target_include_directories(nativesvc INTERFACE
  $<BUILD_INTERFACE:${NSVC_INCLUDE}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_libraries(nativesvc PRIVATE ${NSVC_SYSTEM_LIBRARIES})
set_target_properties(nativesvc PROPERTIES VERSION ${PROJECT_VERSION}
                      SOVERSION ${PROJECT_VERSION_MAJOR})
if(WIN32)
  set_target_properties(nativesvc PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
  # The C interface by plain name: a module-definition file listing every nsvc_ call of
  # nativesvc.h, made from the header so that an added call is exported with it. The linker
  # still exports the C++ interface marked dllexport beside the names the file lists.
  file(STRINGS ${NSVC_INCLUDE}/nativesvc/nativesvc.h NSVC_C_DECLARATIONS REGEX "^NSVC_C_API ")
  set(NSVC_DEF_TEXT "LIBRARY nativesvc.dll\nEXPORTS\n")
  foreach(line ${NSVC_C_DECLARATIONS})
    string(REGEX MATCH "nsvc_[a-z0-9_]+\\(" name "${line}")
    string(REPLACE "(" "" name "${name}")
    string(APPEND NSVC_DEF_TEXT "    ${name}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/nativesvc.def CONTENT "${NSVC_DEF_TEXT}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NSVC_INCLUDE}/nativesvc/nativesvc.h)
  target_sources(nativesvc PRIVATE ${PROJECT_BINARY_DIR}/nativesvc.def)
  # The version resource (file and product version, names) from the project's version.
  enable_language(RC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/nativesvc.rc.in ${PROJECT_BINARY_DIR}/nativesvc.rc @ONLY)
  target_sources(nativesvc PRIVATE ${PROJECT_BINARY_DIR}/nativesvc.rc)
  # An import library for MSVC's linker (and lld-link) beside MinGW's libnativesvc.dll.a, made
  # from the same .def, so it names the C interface only: the C++ interface follows MinGW's ABI
  # and is of no use to an MSVC program. Without llvm-dlltool the build goes on without it.
  find_program(NSVC_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  if(NSVC_LLVM_DLLTOOL)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/lib/nativesvc.lib
      COMMAND ${NSVC_LLVM_DLLTOOL} -m i386:x86-64 -d ${PROJECT_BINARY_DIR}/nativesvc.def
              -l ${PROJECT_BINARY_DIR}/lib/nativesvc.lib
      DEPENDS ${PROJECT_BINARY_DIR}/nativesvc.def VERBATIM)
    add_custom_target(nativesvc_msvc_import_library ALL DEPENDS ${PROJECT_BINARY_DIR}/lib/nativesvc.lib)
  endif()
else()
  target_link_options(nativesvc PRIVATE -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/nativesvc.map)
  set_property(TARGET nativesvc APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/nativesvc.map)
endif()

add_library(nativesvc_internal STATIC $<TARGET_OBJECTS:nativesvc_objects>)
target_compile_definitions(nativesvc_internal INTERFACE NSVC_STATIC)
target_include_directories(nativesvc_internal PUBLIC ${NSVC_INCLUDE} ${NSVC_SRC})
target_link_libraries(nativesvc_internal PUBLIC ${NSVC_SYSTEM_LIBRARIES})
target_compile_features(nativesvc_internal PUBLIC cxx_std_20)
