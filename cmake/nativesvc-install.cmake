# Installation and packaging: the shared library (on Windows stripped, its symbols in a .debug
# file beside it, with MinGW's and MSVC's import libraries and the .def), the public
# headers, the nsvc tool, the CMake package (nativesvc::nativesvc), a pkg-config file and the
# pages (README, LICENSE, CHANGELOG, docs/); CPack makes the release archives of that tree (a
# ZIP on Windows, a .tar.gz elsewhere).
set(NSVC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/nativesvc)

install(TARGETS nativesvc EXPORT nativesvcTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${NSVC_INCLUDE}/nativesvc DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET nsvc)
  install(TARGETS nsvc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(WIN32)
  # For MSVC users: the module-definition file and, where llvm-dlltool was found, nativesvc.lib.
  install(FILES ${PROJECT_BINARY_DIR}/nativesvc.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
  if(NSVC_LLVM_DLLTOOL)
    install(FILES ${PROJECT_BINARY_DIR}/lib/nativesvc.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  # The installed DLL without its DWARF, which goes to nativesvc.dll.debug beside it; nsvc.exe
  # without its own (the tool links the same objects, built with -g).
  if(CMAKE_OBJCOPY AND CMAKE_OBJDUMP)
    install(CODE "set(NSVC_OBJCOPY \"${CMAKE_OBJCOPY}\")
set(NSVC_OBJDUMP \"${CMAKE_OBJDUMP}\")
set(NSVC_DLL_DIR \"${CMAKE_INSTALL_BINDIR}\")")
    install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/nativesvc-split-debug.cmake)
  endif()
endif()

install(EXPORT nativesvcTargets NAMESPACE nativesvc:: DESTINATION ${NSVC_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/nativesvcConfig.cmake.in
  ${PROJECT_BINARY_DIR}/nativesvcConfig.cmake INSTALL_DESTINATION ${NSVC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/nativesvcConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/nativesvcConfig.cmake
              ${PROJECT_BINARY_DIR}/nativesvcConfigVersion.cmake
        DESTINATION ${NSVC_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place (${pcfiledir}), so an install moved
# elsewhere or an archive unpacked anywhere still points at itself. A folder given as an absolute
# path stays as given.
set(NSVC_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH NSVC_PC_PREFIX_FROM_PCDIR /prefix/${NSVC_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" NSVC_PC_PREFIX_FROM_PCDIR ${NSVC_PC_PREFIX_FROM_PCDIR})
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(NSVC_PC_${kind} ${CMAKE_INSTALL_${kind}})
  else()
    set(NSVC_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/nativesvc.pc.in ${PROJECT_BINARY_DIR}/nativesvc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/nativesvc.pc DESTINATION ${NSVC_PC_DIR})

# The pages go with the package, laid out as in the source tree, so README's links work there.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_PACKAGE_NAME nativesvc)
set(CPACK_PACKAGE_VENDOR "The nativesvc authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)
