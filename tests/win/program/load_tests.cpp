// Load on the real main window, in process: 200 show/hide cycles through the tray icon's
// notice and 50 open/close cycles of the About page end with the handle count, the GDI
// objects and the private bytes back within a small margin of where they started.
//
// GetProcessHandleCount, GetGuiResources and the private-bytes counter report 0 under
// Wine; ProcessCounts.h says what stands in for handles and private bytes. GDI objects are
// counted by asking the type of every index of the process's GDI handle table (Wine takes
// a 16-bit index for the full handle). Each count is first shown to see objects the test
// itself makes and frees, so none of the checks can pass by seeing nothing.

#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>  // after windows.h, which it needs

#include <cstdio>
#include <vector>

#include "MainFormFixture.h"
#include "ProcessCounts.h"

using namespace grinpad;
using namespace grinpad::test;

namespace {

struct TCounts {
    DWORD Handles = 0;
    DWORD GdiObjects = 0;
    SIZE_T PrivateBytes = 0;
};

DWORD CountGdiObjects() {
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported != 0) return reported;
    DWORD live = 0;
    for (ULONG_PTR index = 1; index <= 0xFFFF; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++live;
    return live;
}

TCounts Measure() {
    TCounts c;
    c.Handles = CountProcessHandles(GetCurrentProcessId());
    c.GdiObjects = CountGdiObjects();
    c.PrivateBytes = OwnPrivateBytes();
    return c;
}

// The counts are only worth checking when they see what the process holds.
TEST(LoadCountsTest, CountsSeeHandlesAndMemoryComeAndGo) {
    const DWORD handles = CountProcessHandles(GetCurrentProcessId());
    ASSERT_GT(handles, 0u);
    std::vector<HANDLE> events;
    for (int i = 0; i < 25; ++i) events.push_back(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    EXPECT_EQ(CountProcessHandles(GetCurrentProcessId()), handles + 25);
    for (HANDLE e : events) CloseHandle(e);
    EXPECT_EQ(CountProcessHandles(GetCurrentProcessId()), handles);

    const SIZE_T before = OwnPrivateBytes();
    ASSERT_GT(before, 0u);
    constexpr SIZE_T size = 16 * 1024 * 1024;
    auto* block = static_cast<volatile char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    for (SIZE_T at = 0; at < size; at += 4096) block[at] = 1;
    EXPECT_GE(OwnPrivateBytes(), before + size - 1024 * 1024);
    VirtualFree(const_cast<char*>(block), 0, MEM_RELEASE);
}

// Whether the GDI count sees objects come and go.
bool GdiCountIsHonest() {
    const DWORD before = CountGdiObjects();
    std::vector<HBRUSH> brushes;
    for (int i = 0; i < 20; ++i) brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
    const DWORD with = CountGdiObjects();
    for (HBRUSH b : brushes) DeleteObject(b);
    const DWORD after = CountGdiObjects();
    return with == before + 20 && after == before;
}

void Report(const char* what, const TCounts& before, const TCounts& after) {
    std::printf("%s: handles %lu -> %lu, GDI objects %lu -> %lu, memory %llu -> %llu bytes\n", what,
                static_cast<unsigned long>(before.Handles), static_cast<unsigned long>(after.Handles),
                static_cast<unsigned long>(before.GdiObjects), static_cast<unsigned long>(after.GdiObjects),
                static_cast<unsigned long long>(before.PrivateBytes),
                static_cast<unsigned long long>(after.PrivateBytes));
    std::fflush(stdout);
}

constexpr DWORD kHandleMargin = 5;
constexpr DWORD kGdiMargin = 5;
// Memory: private bytes, or the working set where Windows' counter reads 0 (Wine).
constexpr SIZE_T kPrivateMargin = 2 * 1024 * 1024;

void ExpectWithinMargins(const TCounts& before, const TCounts& after) {
    EXPECT_LE(after.Handles, before.Handles + kHandleMargin);
    EXPECT_LE(after.GdiObjects, before.GdiObjects + kGdiMargin);
    EXPECT_LE(after.PrivateBytes, before.PrivateBytes + kPrivateMargin);
}


}  // namespace

class LoadTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        WriteDword(kOptionsKey, "AutoUpdate", 0);
        WriteDword(kOptionsKey, "AutoRun", 0);
        WriteDword(kOptionsKey, "AlwaysOnTop", 0);
        ASSERT_TRUE(GdiCountIsHonest()) << "the GDI object count does not see objects come and go";
        Create();
        form->Show();
        PumpMessages();
    }
};

TEST_F(LoadTest, ShowHideCyclesThroughTheTrayLeaveNoResourcesBehind) {
    TFormMain& f = *form;
    auto cycle = [&] {
        ShowWindow(f.Handle(), SW_MINIMIZE);  // Hide On Minimize: off to the tray
        PumpMessages(0);
        ASSERT_FALSE(IsWindowVisible(f.Handle()));
        SendMessageW(f.Handle(), TTrayIcon::CallbackMessage, 1, MAKELPARAM(WM_LBUTTONUP, 1));
        PumpMessages(0);
        ASSERT_TRUE(IsWindowVisible(f.Handle()));
        ASSERT_FALSE(IsIconic(f.Handle()));
    };
    // One cycle first, so that what the first hide creates once is in the starting count.
    cycle();
    const TCounts before = Measure();
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        cycle();
        if (HasFatalFailure()) return;
    }
    PumpMessages();
    const TCounts after = Measure();
    Report("200 show/hide cycles", before, after);
    ExpectWithinMargins(before, after);
    EXPECT_TRUE(f.TrayIcon->Visible());
}

TEST_F(LoadTest, AboutPageCyclesLeaveNoResourcesBehind) {
    TFormMain& f = *form;
    auto cycle = [&] {
        ClickTab(f, *f.TabSheetAbout);
        ASSERT_NE(f.ScrollingText(), nullptr);
        PumpMessages(40);  // a tick of the credits at least
        ClickTab(f, *f.TabSheetMain);
        ASSERT_EQ(f.ScrollingText(), nullptr);
    };
    cycle();
    const TCounts before = Measure();
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        cycle();
        if (HasFatalFailure()) return;
    }
    PumpMessages();
    const TCounts after = Measure();
    Report("50 About page cycles", before, after);
    ExpectWithinMargins(before, after);
}
