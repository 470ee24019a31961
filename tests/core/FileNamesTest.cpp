/*
 * Checks which file names Windows takes for a device instead of a file.
 */
#include <gtest/gtest.h>

#include "FileNames.h"

namespace grinpad {
namespace {

// Case, extensions and blanks before the first dot make no difference.
TEST(ReservedDeviceNameTest, DevicesInAnyFormAreTold) {
    for (const char* name : {"CON", "con", "Prn", "AUX", "NUL", "nul.exe", "NUL.tar.gz", "COM1", "com9.exe", "LPT1",
                             "lpt9", "CON .", "aux.", "nul  .txt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsReservedDeviceName(name));
    }
}

// COM and LPT need one digit from 1 to 9; a leading blank or a device name used as extension does
// not count.
TEST(ReservedDeviceNameTest, OrdinaryNamesAreFiles) {
    for (const char* name : {"", ".", "..", "setup.exe", "console.exe", "nul1", "COM0", "COM10", "LPT", "com", "xnul",
                             "grinpad-setup-nul.exe", " nul", "setup.con"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsReservedDeviceName(name));
    }
}

}  // namespace
}  // namespace grinpad
