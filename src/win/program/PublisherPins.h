#pragma once
// The keys that setups of Grinpad's publisher are signed with, fixed when the program is
// built: the SHA-256 of each signing certificate's SubjectPublicKeyInfo, in lower-case
// hexadecimal. The build makes the definition from its signing certificate and an optional
// second key (see cmake/PublisherPins.cmake); a build without a certificate has none.

#include <string>
#include <vector>

namespace grinpad {

std::vector<std::string> PublisherKeyPins();

}  // namespace grinpad
