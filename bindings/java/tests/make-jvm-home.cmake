# Makes a JVM home of links to the JDK at JDK, with a copy of its launcher in OUT/bin, so that
# the running executable (and with it the library's settings file) lies in the build folder.
file(MAKE_DIRECTORY ${OUT}/bin)
file(COPY ${JDK}/bin/java DESTINATION ${OUT}/bin)
file(GLOB entries RELATIVE ${JDK} ${JDK}/*)
foreach(entry ${entries})
  if(NOT entry STREQUAL "bin")
    file(CREATE_LINK ${JDK}/${entry} ${OUT}/${entry} SYMBOLIC)
  endif()
endforeach()
