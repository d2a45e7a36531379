/* The platform part of the JNI header for Windows x86-64 builds made with MinGW-w64 on a
 * Linux host: the host JDK's jni.h is portable and includes this file for the few types and
 * call conventions that differ from Linux. */
#ifndef NATIVESVC_JNI_MD_H
#define NATIVESVC_JNI_MD_H

/* Exported by plain name: on x86-64 there is one calling convention and no decoration. */
#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

/* Windows is LLP64: long stays 32 bits, so jint is long as the Windows JDK has it, and jlong
 * is the 64-bit integer type. */
typedef long jint;
typedef __int64 jlong;
typedef signed char jbyte;

#endif
