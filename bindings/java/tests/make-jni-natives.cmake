# Makes JniNatives.java from the base Natives.java (IN) at OUT: the same native methods under
# the class name that the glue's second set of entries carries, for Java 22+ with
# -Dnativesvc.jni=true. Run as cmake -DIN=... -DOUT=... -P make-jni-natives.cmake.
file(READ ${IN} text)
string(REPLACE "final class Natives {" "final class JniNatives {" text "${text}")
string(REPLACE "private Natives() {}" "private JniNatives() {}" text "${text}")
if(NOT text MATCHES "final class JniNatives {")
  message(FATAL_ERROR "${IN}: no \"final class Natives {\" to rename")
endif()
file(WRITE ${OUT} "// Made by make-jni-natives.cmake from Natives.java: do not edit.\n${text}")
