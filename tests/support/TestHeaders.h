// The headers that every test program reads, precompiled once per build (see the top
// CMakeLists.txt): GoogleTest, GoogleMock and the standard library's most used parts.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
