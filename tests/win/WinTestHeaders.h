// The headers that every test program of the Windows program reads, precompiled once per
// build (tests/win/CMakeLists.txt).
#pragma once

#include <windows.h>

#include "../support/TestHeaders.h"
