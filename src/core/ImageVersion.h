#pragma once
// The file version of a Windows program read from its bytes: the version resource's fixed
// part, found through the image's own headers and resource tree, as Windows' version query
// finds it. For a file that is held open and so cannot change, read through that hold.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace grinpad {

// The file version ("1.0.0.116") of the program image `image` (the whole file, as on disk):
// the VS_FIXEDFILEINFO of its first RT_VERSION resource. Nothing when the bytes are no
// program with such a resource (not a PE file, cut short, offsets outside the file, no version
// resource, a damaged one). Reads nothing outside `image`.
std::optional<std::string> ImageFileVersion(std::string_view image);

// The file version in a version resource itself (a VS_VERSIONINFO block, as FindResource
// gives it for the running program): nothing when the block is cut short, names another key or
// has no fixed part with its signature.
std::optional<std::string> VersionResourceFileVersion(std::string_view block);

}  // namespace grinpad
