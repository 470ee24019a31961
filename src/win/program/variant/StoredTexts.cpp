// The stored texts of one program of the build. Compiled once for each set of texts, with
// the include directory of the EncipheredTexts.h that encipher_host wrote for that set.

#include "StoredTexts.h"

#include "EncipheredTexts.h"

namespace grinpad {

constinit const TStoredTexts StoredTexts{
    stored::CipherKey,       stored::AboutHeadingText, stored::AboutVersionFormat, stored::AboutPlatformFormat,
    stored::AboutDateFormat, stored::AboutLabelFirst,  stored::AboutLabelSecond,   stored::AboutLinkTarget,
    stored::UpdateUrlHead,   stored::UpdateUrlTail,
};

}  // namespace grinpad
