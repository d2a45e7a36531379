# Install step for Windows: moves the DWARF of the installed nativesvc.dll into nativesvc.dll.debug
# beside it and leaves a debug link (.gnu_debuglink, the file's name and CRC) in the DLL, which
# gdb follows; nsvc.exe, when installed, only loses its DWARF. The build's own files keep their
# symbols for the tests. Set by the caller: NSVC_OBJCOPY, NSVC_OBJDUMP and NSVC_DLL_DIR (the
# install's bin folder).
if(IS_ABSOLUTE "${NSVC_DLL_DIR}")
  set(dir "$ENV{DESTDIR}${NSVC_DLL_DIR}")
else()
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${NSVC_DLL_DIR}")
endif()
set(dll ${dir}/nativesvc.dll)

if(EXISTS ${dir}/nsvc.exe)
  execute_process(COMMAND ${NSVC_OBJCOPY} --strip-debug nsvc.exe WORKING_DIRECTORY ${dir}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

# A DLL that already carries a debug link was split by an earlier run of this step: splitting it
# again would replace the debug file by an empty one.
execute_process(COMMAND ${NSVC_OBJDUMP} -h ${dll} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(sections MATCHES "\\.gnu_debuglink")
  return()
endif()
message(STATUS "Splitting debug symbols: ${dll}.debug")
execute_process(COMMAND ${NSVC_OBJCOPY} --only-keep-debug nativesvc.dll nativesvc.dll.debug
                WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
# objcopy reads the debug file from the working folder to store its CRC; the link holds its name only.
execute_process(COMMAND ${NSVC_OBJCOPY} --strip-debug --add-gnu-debuglink=nativesvc.dll.debug
                        nativesvc.dll
                WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
