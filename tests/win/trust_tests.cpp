// The trust check of downloaded setups under Wine: WinVerifyTrust (which there tells
// "intact", not "trusted") and the publisher pin, on setups signed at test time with
// throwaway certificates.

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "Trust.h"

using namespace grinpad;
using namespace grinpad::test;

namespace {

class TrustTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(TestEnv("GRINPAD_TEST_FILES").empty()) << "run through with_servers.sh"; }
};

TEST_F(TrustTest, AuthenticodeAcceptsIntactSignaturesOnly) {
    EXPECT_EQ(VerifyAuthenticode(ServedFile("setup-signed.exe")), 0);
    EXPECT_EQ(VerifyAuthenticode(ServedFile("setup-other.exe")), 0);
    EXPECT_EQ(static_cast<unsigned long>(VerifyAuthenticode(ServedFile("setup-unsigned.exe"))), 0x800B0100ul);
    EXPECT_NE(VerifyAuthenticode(ServedFile("setup-tampered.exe")), 0);
    EXPECT_NE(VerifyAuthenticode(ServedFile("setup-appended.exe")), 0) << "one byte added breaks the signature";
    EXPECT_NE(VerifyAuthenticode(ServedFile("no-such-file.exe")), 0);
}

TEST_F(TrustTest, SignerNamesTellPublishersApart) {
    const auto signer = SignerOf(ServedFile("setup-signed.exe"));
    const auto renewed = SignerOf(ServedFile("setup-renewed.exe"));
    const auto other = SignerOf(ServedFile("setup-other.exe"));
    ASSERT_TRUE(signer && renewed && other);
    EXPECT_FALSE(signer->Subject.empty());
    EXPECT_EQ(*signer, *renewed) << "a renewed certificate keeps subject and issuer";
    EXPECT_NE(*signer, *other);
    EXPECT_FALSE(SignerOf(ServedFile("setup-unsigned.exe")).has_value());
}

struct PinCase {
    const char* file;
    bool pinned;  // the running program is signed by the publisher
    bool trusted;
};

TEST_F(TrustTest, PublisherPin) {
    const auto publisher = SignerOf(ServedFile("setup-signed.exe"));
    ASSERT_TRUE(publisher);
    for (const PinCase& c : {PinCase{"setup-signed.exe", true, true}, PinCase{"setup-renewed.exe", true, true},
                             PinCase{"setup-other.exe", true, false}, PinCase{"setup-unsigned.exe", true, false},
                             PinCase{"setup-tampered.exe", true, false}, PinCase{"setup-appended.exe", true, false},
                             // An unsigned program has no publisher to pin: any intact signature passes.
                             PinCase{"setup-other.exe", false, true}, PinCase{"setup-unsigned.exe", false, false},
                             PinCase{"setup-tampered.exe", false, false}}) {
        SCOPED_TRACE(std::string(c.file) + (c.pinned ? " pinned" : " unpinned"));
        EXPECT_EQ(IsTrustedSetup(ServedFile(c.file), c.pinned ? publisher : std::nullopt), c.trusted);
    }
}

}  // namespace
