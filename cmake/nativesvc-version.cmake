# Reads the library's version from include/nativesvc/version.h, where it is written once, into
# NSVC_VERSION for project(); a NATIVESVC_VERSION_STRING that disagrees with the numbers stops
# the configure step, so the header can never say two things.
get_filename_component(NSVC_VERSION_HEADER ${CMAKE_CURRENT_LIST_DIR}/../include/nativesvc/version.h
                       ABSOLUTE)
file(STRINGS ${NSVC_VERSION_HEADER} NSVC_VERSION_LINES REGEX "^#define NATIVESVC_VERSION_[A-Z]+ ")
set(NSVC_VERSION_PARTS "")
foreach(part MAJOR MINOR PATCH)
  if(NOT NSVC_VERSION_LINES MATCHES "#define NATIVESVC_VERSION_${part} ([0-9]+)")
    message(FATAL_ERROR "${NSVC_VERSION_HEADER}: no number for NATIVESVC_VERSION_${part}")
  endif()
  list(APPEND NSVC_VERSION_PARTS ${CMAKE_MATCH_1})
endforeach()
list(JOIN NSVC_VERSION_PARTS . NSVC_VERSION)
if(NOT NSVC_VERSION_LINES MATCHES "#define NATIVESVC_VERSION_STRING \"${NSVC_VERSION}\"")
  message(FATAL_ERROR "${NSVC_VERSION_HEADER}: NATIVESVC_VERSION_STRING is not \"${NSVC_VERSION}\"")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NSVC_VERSION_HEADER})
