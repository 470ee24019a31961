/*
 * Checks the round trip started by a hot key: the window comes up on the main page and later goes
 * back to how it was. ChordPressed is told the current look, whether Grinpad is in front and which
 * page is the main one, and answers what to do. A summon makes the object active and keeps the
 * look from before. End hands out the look to go back to and closes the round trip, while Forget
 * closes it with no way back.
 */
#include "HotKeySummon.h"

#include <gtest/gtest.h>

namespace grinpad {
namespace {

constexpr int MainPage = 0, ToolsPage = 1, AboutPage = 2;

struct RoundTripCase {
    const char* what;
    TWindowLook before;
    // The state a hidden or minimised window takes when it is shown again, so one hidden while
    // maximised comes up maximised.
    TWindowShow restoreState;
    TWindowLook summoned;  // how the window is shown while summoned
    // Equal to the look before, except that a hidden window goes back on the main page.
    TWindowLook after;     // how it is left when it goes back
};

class SummonRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

// Follows one window through summon and return, once for each way of ending it.
TEST_P(SummonRoundTripTest, ComesUpOnTheMainPageAndGoesBackAsItWas) {
    const RoundTripCase& c = GetParam();
    // The way back by the chord pressed again, and by Esc or typing (End).
    for (bool byChord : {true, false}) {
        SCOPED_TRACE(byChord ? "chord again" : "Esc or typing");
        THotKeySummon summon;
        // The rest means nothing unless a round trip has begun, so a failure stops here.
        ASSERT_EQ(summon.ChordPressed(c.before, false, MainPage), TChordAction::Summon);
        EXPECT_TRUE(summon.Active());
        EXPECT_EQ(THotKeySummon::SummonedLook(c.before, c.restoreState, MainPage), c.summoned);
        if (byChord) {
            const TWindowLook summoned = THotKeySummon::SummonedLook(c.before, c.restoreState, MainPage);
            // Now that the round trip is active, the chord with the window in front means going
            // back. This call only gives the answer; the look to restore still has to be fetched
            // from End.
            ASSERT_EQ(summon.ChordPressed(summoned, true, MainPage), TChordAction::Return);
        }
        EXPECT_EQ(summon.End(), c.after);
        EXPECT_FALSE(summon.Active());
    }
}

// Hidden and minimised windows take their summoned state from restoreState, and visible ones keep
// their own. The page is the main one in every summoned look. On the way back the minimised,
// normal and maximised windows return to their old page.
INSTANTIATE_TEST_SUITE_P(Cases, SummonRoundTripTest,
                         testing::Values(RoundTripCase{"HiddenInTheTray",
                                                       {TWindowShow::Hidden, MainPage},
                                                       TWindowShow::Normal,
                                                       {TWindowShow::Normal, MainPage},
                                                       {TWindowShow::Hidden, MainPage}},
                                         RoundTripCase{"HiddenFromMaximised",
                                                       {TWindowShow::Hidden, MainPage},
                                                       TWindowShow::Maximized,
                                                       {TWindowShow::Maximized, MainPage},
                                                       {TWindowShow::Hidden, MainPage}},
                                         // A hidden window never runs a page behind the tray icon.
                                         RoundTripCase{"HiddenOnTheAboutPage",
                                                       {TWindowShow::Hidden, AboutPage},
                                                       TWindowShow::Normal,
                                                       {TWindowShow::Normal, MainPage},
                                                       {TWindowShow::Hidden, MainPage}},
                                         RoundTripCase{"MinimisedOnTheTaskbar",
                                                       {TWindowShow::Minimized, ToolsPage},
                                                       TWindowShow::Normal,
                                                       {TWindowShow::Normal, MainPage},
                                                       {TWindowShow::Minimized, ToolsPage}},
                                         RoundTripCase{"NormalBehindTheTarget",
                                                       {TWindowShow::Normal, ToolsPage},
                                                       TWindowShow::Normal,
                                                       {TWindowShow::Normal, MainPage},
                                                       {TWindowShow::Normal, ToolsPage}},
                                         RoundTripCase{"MaximisedStaysMaximised",
                                                       {TWindowShow::Maximized, AboutPage},
                                                       TWindowShow::Maximized,
                                                       {TWindowShow::Maximized, MainPage},
                                                       {TWindowShow::Maximized, AboutPage}}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             return std::string(info.param.what);
                         });

// Being in front gives a different answer here than in the round trip above, because nothing was
// summoned: the window stays where it is and there is nothing to go back to.
TEST(HotKeySummonTest, TheChordWithGrinpadInFrontOnlyFocusesTheBoard) {
    THotKeySummon summon;
    EXPECT_EQ(summon.ChordPressed({TWindowShow::Normal, ToolsPage}, true, MainPage), TChordAction::FocusOnly);
    EXPECT_FALSE(summon.Active());
}

// Forget must clear the active state, or the next chord would be taken as part of the old round
// trip.
TEST(HotKeySummonTest, TakingTheWindowOverEndsTheRoundTripWithoutAWayBack) {
    THotKeySummon summon;
    ASSERT_EQ(summon.ChordPressed({TWindowShow::Hidden, MainPage}, false, MainPage), TChordAction::Summon);
    summon.Forget();
    EXPECT_FALSE(summon.Active());
    // The next chord starts a new round trip from where the window is now.
    EXPECT_EQ(summon.ChordPressed({TWindowShow::Normal, ToolsPage}, false, MainPage), TChordAction::Summon);
    // The look kept from the first summon, hidden on the main page, must have been replaced. The
    // extra parentheses are needed because the macro would otherwise split its argument at the
    // comma inside the braces.
    EXPECT_EQ(summon.Before(), (TWindowLook{TWindowShow::Normal, ToolsPage}));
}

}  // namespace
}  // namespace grinpad
