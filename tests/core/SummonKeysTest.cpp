/*
 * Replays sequences of key, click and modifier events against the summon's key state and checks
 * the step it asks for after each one. Presses and clicks store a request, and Next, given whether
 * a modifier is held, answers Wait until the request may be carried out, then Type or Return once.
 * The index to type travels with the press or click and is read back through Index after a Type.
 * The last test covers Reset, which drops a stored request.
 */
#include "SummonKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grinpad {
namespace {

// One thing that happens to the keys, and what the summon does after it.
struct TEvent {
    enum { EnterDown, EnterUp, EscDown, EscUp, Click, ModifierDown, ModifierUp } What;
    TSummonStep Expected;
    // Compared just when the step is Type; the -1 marks events that type nothing.
    int Index = -1;  // the picture typed, for Type
};

struct TSequence {
    const char* what;
    std::vector<TEvent> events;
};

class SummonKeysTest : public testing::TestWithParam<TSequence> {};

TEST_P(SummonKeysTest, TakesThePressWholeAndTypesOnlyWithTheKeysUp) {
    TSummonKeys keys;
    // Modifiers are not sent to the keys as events. Their state is kept here and handed to Next,
    // so letting one go can release a request stored earlier.
    bool modifier = false;
    int step = 0;
    for (const TEvent& e : GetParam().events) {
        SCOPED_TRACE("event " + std::to_string(step++));
        switch (e.What) {
            case TEvent::EnterDown:
                // Enter carries 5 and a click 7, so the index typed tells which of the two the
                // request came from.
                keys.KeyDown(TSummonKey::Enter, 5);
                break;
            case TEvent::EnterUp:
                keys.KeyUp(TSummonKey::Enter);
                break;
            case TEvent::EscDown:
                keys.KeyDown(TSummonKey::Escape, 5);
                break;
            case TEvent::EscUp:
                keys.KeyUp(TSummonKey::Escape);
                break;
            case TEvent::Click:
                keys.Clicked(7);
                break;
            case TEvent::ModifierDown:
                modifier = true;
                break;
            case TEvent::ModifierUp:
                modifier = false;
                break;
        }
        // Asked once after each event. Next is not a plain query: once it answers Type or Return,
        // the request is spent, which the checks below and after the loop rely on.
        const TSummonStep got = keys.Next(modifier);
        EXPECT_EQ(got, e.Expected);
        if (got == TSummonStep::Type) {
            EXPECT_EQ(keys.Index(), e.Index);
        }
        if (got != TSummonStep::Wait) {
            EXPECT_FALSE(keys.Waiting()) << "what was asked is done";
        }
    }
    // Whatever was asked has been done: the next look does nothing.
    EXPECT_EQ(keys.Next(false), TSummonStep::Wait);
}

using E = TEvent;
// Short names for the table below. In its rows, Esc outranks typing: once Esc is down, a waiting
// click or a later Enter no longer types, and Esc's release gives Return.
constexpr TSummonStep Wait = TSummonStep::Wait, Type = TSummonStep::Type, Return = TSummonStep::Return;

INSTANTIATE_TEST_SUITE_P(
    Cases, SummonKeysTest,
    testing::Values(
        TSequence{"EnterTypesOnItsRelease", {{E::EnterDown, Wait}, {E::EnterUp, Type, 5}}},
        TSequence{"HeldEnterRepeatsAreTaken",
                  {{E::EnterDown, Wait}, {E::EnterDown, Wait}, {E::EnterDown, Wait}, {E::EnterUp, Type, 5}}},
        TSequence{"ChordStillHeldWaitsForItsRelease",
                  {{E::ModifierDown, Wait}, {E::EnterDown, Wait}, {E::EnterUp, Wait}, {E::ModifierUp, Type, 5}}},
        TSequence{"ModifierLetGoBeforeEnter",
                  {{E::ModifierDown, Wait}, {E::EnterDown, Wait}, {E::ModifierUp, Wait}, {E::EnterUp, Type, 5}}},
        TSequence{"DoubleClickTypesAtOnce", {{E::Click, Type, 7}}},
        TSequence{"DoubleClickWithShiftHeld", {{E::ModifierDown, Wait}, {E::Click, Wait}, {E::ModifierUp, Type, 7}}},
        TSequence{"EscGoesBackOnItsRelease", {{E::EscDown, Wait}, {E::EscDown, Wait}, {E::EscUp, Return}}},
        TSequence{
            "EscWinsOverAWaitingType",
            {{E::ModifierDown, Wait}, {E::Click, Wait}, {E::EscDown, Wait}, {E::ModifierUp, Wait}, {E::EscUp, Return}}},
        TSequence{"EnterAfterEscStillGoesBack",
                  {{E::EscDown, Wait}, {E::EnterDown, Wait}, {E::EscUp, Return}, {E::EnterUp, Wait}}},
        TSequence{"AReleaseAloneDoesNothing", {{E::EnterUp, Wait}, {E::EscUp, Wait}, {E::ModifierUp, Wait}}}),
    [](const testing::TestParamInfo<TSequence>& info) { return std::string(info.param.what); });

TEST(SummonKeysResetTest, ASummonEndedAnotherWayDoesNothingAskedBefore) {
    TSummonKeys keys;
    keys.Clicked(3);
    // A held modifier keeps the click waiting, so there is a request for Reset to drop. Without
    // it, Next would have answered Type at once.
    EXPECT_EQ(keys.Next(true), TSummonStep::Wait);
    EXPECT_TRUE(keys.Waiting());
    keys.Reset();
    EXPECT_FALSE(keys.Waiting());
    EXPECT_EQ(keys.Next(false), TSummonStep::Wait);
    // A held Enter forgotten with it: the next press types on its own release.
    keys.KeyDown(TSummonKey::Enter, 2);
    keys.Reset();
    // A click needs no key release, so the immediate Type with index 4 shows that neither the held
    // Enter nor its index 2 outlived the reset.
    keys.Clicked(4);
    EXPECT_EQ(keys.Next(false), TSummonStep::Type);
    EXPECT_EQ(keys.Index(), 4);
}

}  // namespace
}  // namespace grinpad
