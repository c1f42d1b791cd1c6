// The operating-system calls the tool and the identification service make.
// On Windows they are the real Win32 and C-runtime functions; elsewhere our own stand-ins
// (standin.h) keep the same names, contracts and error codes.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <iphlpapi.h>
#include <share.h>
// Joins a folder and a file name in a path.
#define PLATFORM_PATH_SEPARATOR '\\'
// Parts PATH into its folders.
#define PLATFORM_PATH_LIST_SEPARATOR ';'
// Ends the file name of a program.
#define PLATFORM_PROGRAM_EXTENSION ".exe"
#else
#include "standin.h"
#define PLATFORM_PATH_SEPARATOR '/'
#define PLATFORM_PATH_LIST_SEPARATOR ':'
#define PLATFORM_PROGRAM_EXTENSION ""
#endif
