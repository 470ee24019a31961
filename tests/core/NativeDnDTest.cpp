#include "NativeDnD.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace grinpad {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A control that publishes the two mouse events, as a paint box does.
class FakeControl : public TMouseEventSource {
public:
    void Press(TMouseButton button, int x, int y, TShiftState shift = ssLeft) {
        if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
    }
    void Move(TShiftState shift, int x, int y) {
        if (OnMouseMove) OnMouseMove(this, shift, x, y);
    }
};

std::string At(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

// Records everything the control's own handlers and the component's events see.
class DragSourceTest : public testing::Test {
protected:
    void SetUp() override {
        control.OnMouseDown = [this](TObject* sender, TMouseButton, TShiftState, int x, int y) {
            EXPECT_EQ(sender, &control);
            log.push_back("old-down" + At(x, y));
        };
        control.OnMouseMove = [this](TObject* sender, TShiftState, int x, int y) {
            EXPECT_EQ(sender, &control);
            log.push_back("old-move" + At(x, y));
        };
        source.OnDragBegin = [this](TObject* sender, std::int32_t x, std::int32_t y) {
            EXPECT_EQ(sender, &control);
            EXPECT_TRUE(source.Dragging());
            log.push_back("begin" + At(x, y));
        };
        source.OnDragEnd = [this](TObject* sender) {
            EXPECT_EQ(sender, &control);
            EXPECT_FALSE(source.Dragging());
            log.push_back("end");
        };
        source.SetControl(&control);
    }

    // The back end's part: one modal drag that ends with DoDragEnd.
    void RunDrag(TNativeDragSource& s) {
        log.push_back("run");
        EXPECT_TRUE(s.Dragging());
        if (duringDrag) duringDrag();
        s.DoDragEnd();
    }

    std::vector<std::string> log;
    std::function<void()> duringDrag;
    FakeControl control;
    TNativeDragSource source{[this](TNativeDragSource& s) { RunDrag(s); }};
};

// ---- The gesture ----------------------------------------------------------------------

struct Step {
    enum Kind { Down, Move } kind;
    TMouseButton button;
    TShiftState shift;
    int x;
    int y;
};

Step LeftDown(int x, int y) { return {Step::Down, TMouseButton::mbLeft, ssLeft, x, y}; }
Step RightDown(int x, int y) { return {Step::Down, TMouseButton::mbRight, ssRight, x, y}; }
Step MiddleDown(int x, int y) { return {Step::Down, TMouseButton::mbMiddle, ssMiddle, x, y}; }
Step HeldMove(int x, int y) { return {Step::Move, TMouseButton::mbLeft, ssLeft, x, y}; }
Step FreeMove(int x, int y) { return {Step::Move, TMouseButton::mbLeft, 0, x, y}; }
Step RightHeldMove(int x, int y) { return {Step::Move, TMouseButton::mbLeft, ssRight, x, y}; }

struct GestureCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> begins;  // the OnDragBegin points, in order
};

class GestureTest : public DragSourceTest, public testing::WithParamInterface<GestureCase> {};

TEST_P(GestureTest, StartsDragsExactlyWhereExpected) {
    for (const Step& step : GetParam().steps) {
        if (step.kind == Step::Down) {
            control.Press(step.button, step.x, step.y, step.shift);
        } else {
            control.Move(step.shift, step.x, step.y);
        }
    }
    std::vector<std::string> begins;
    for (const auto& entry : log) {
        if (entry.rfind("begin", 0) == 0) begins.push_back(entry.substr(5));
    }
    EXPECT_EQ(begins, GetParam().begins);
    EXPECT_FALSE(source.Dragging());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GestureTest,
    testing::Values(
        GestureCase{"DistanceExactlyFiveStartsNothing", {LeftDown(10, 10), HeldMove(13, 14)}, {}},
        GestureCase{"DistanceAboveFiveStarts", {LeftDown(10, 10), HeldMove(13, 14), HeldMove(14, 14)}, {At(10, 10)}},
        GestureCase{"StraightFiveThenSix", {LeftDown(10, 10), HeldMove(15, 10), HeldMove(10, 15), HeldMove(4, 10)},
                    {At(10, 10)}},
        GestureCase{"PressStaysRememberedWithinDeadZone",
                    {LeftDown(10, 10), HeldMove(12, 12), HeldMove(7, 6), HeldMove(300, -200)}, {At(10, 10)}},
        GestureCase{"RightPressNeverStartsAndClears", {LeftDown(10, 10), RightDown(10, 10), HeldMove(60, 60)}, {}},
        GestureCase{"MiddlePressClears", {LeftDown(10, 10), MiddleDown(11, 11), HeldMove(60, 60)}, {}},
        GestureCase{"RightPressAloneStartsNothing", {RightDown(10, 10), RightHeldMove(60, 60), HeldMove(60, 60)}, {}},
        GestureCase{"MoveWithButtonUpClears",
                    {LeftDown(10, 10), FreeMove(11, 10), HeldMove(40, 40), HeldMove(80, 80), LeftDown(80, 80),
                     HeldMove(90, 90)},
                    {At(80, 80)}},
        GestureCase{"FarFreeMoveClearsToo", {LeftDown(10, 10), FreeMove(100, 100), HeldMove(200, 200)}, {}},
        GestureCase{"OnlyTheLeftButtonCounts", {LeftDown(10, 10), RightHeldMove(40, 40), HeldMove(40, 40)}, {}},
        GestureCase{"NoPressNoDrag", {HeldMove(0, 0), HeldMove(100, 100)}, {}},
        GestureCase{"OneDragPerPress", {LeftDown(10, 10), HeldMove(20, 20), HeldMove(40, 40), HeldMove(90, 90)},
                    {At(10, 10)}},
        GestureCase{"LatestLeftPressCounts", {LeftDown(10, 10), LeftDown(50, 50), HeldMove(14, 14), HeldMove(56, 50)},
                    {At(50, 50)}},
        GestureCase{"NegativeCoordinates", {LeftDown(0, 0), HeldMove(-5, 0), HeldMove(-6, 0)}, {At(0, 0)}},
        GestureCase{"PressAtMinusOneIsNoPress", {LeftDown(-1, -1), HeldMove(40, 40)}, {}}),
    [](const testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

TEST_F(DragSourceTest, OneDragInOrderWithOldMoveAfterTheDragOnly) {
    duringDrag = [this] {
        // Moves and presses that reach the control while the drag loop runs.
        control.Move(ssLeft, 70, 70);
        control.Move(0, 71, 71);
        EXPECT_EQ(source.MouseDownPos(), (TPoint{10, 10}));
    };
    control.Press(TMouseButton::mbLeft, 10, 10);
    EXPECT_EQ(source.MouseDownPos(), (TPoint{10, 10}));
    control.Move(ssLeft, 12, 13);
    control.Move(ssLeft, 40, 45);
    EXPECT_THAT(log, ElementsAre("old-down(10,10)", "old-move(12,13)", "begin(10,10)", "run", "end",
                                 "old-move(40,45)"));
    EXPECT_EQ(source.MouseDownPos(), (TPoint{-1, -1}));
    EXPECT_FALSE(source.Dragging());
}

TEST_F(DragSourceTest, StateAfterConstructionAndWithoutEvents) {
    TNativeDragSource fresh;
    EXPECT_EQ(fresh.GetControl(), nullptr);
    EXPECT_EQ(fresh.MouseDownPos(), (TPoint{-1, -1}));
    EXPECT_FALSE(fresh.Dragging());
    EXPECT_EQ(fresh.Tag, 0);

    std::string data = "left over";
    fresh.DoGetStringData(data);
    EXPECT_EQ(data, "");
    TStringList files{"keep.txt"};
    fresh.DoGetFileList(files);
    EXPECT_THAT(files, ElementsAre("keep.txt"));
    fresh.DoDragEnd();
    EXPECT_FALSE(fresh.Dragging());
}

TEST_F(DragSourceTest, EightBitTextIsTheStringDataUnlessItsOwnEventIsAssigned) {
    source.OnDragGetStringData = [](TObject*, std::string& data) { data = "\xF0\x9F\x98\x89"; };
    std::string data = "stale";
    source.DoGetEightBitStringData(data);
    EXPECT_EQ(data, "\xF0\x9F\x98\x89");
    TObject* sender = nullptr;
    source.OnDragGetEightBitStringData = [&](TObject* s, std::string& text) {
        sender = s;
        text += "(wink)";  // what it is given is empty
    };
    data = "stale";
    source.DoGetEightBitStringData(data);
    EXPECT_EQ(data, "(wink)");
    EXPECT_EQ(sender, source.GetControl());
    source.DoGetStringData(data);
    EXPECT_EQ(data, "\xF0\x9F\x98\x89") << "the Unicode text is the string data's still";
}

TEST_F(DragSourceTest, DataEventsGetTheControlAsSender) {
    source.OnDragGetStringData = [this](TObject* sender, std::string& data) {
        EXPECT_EQ(sender, &control);
        EXPECT_EQ(data, "") << "cleared before the handler runs";
        data = "(smile)";
    };
    source.OnDragGetFileList = [this](TObject* sender, TStringList& files) {
        EXPECT_EQ(sender, &control);
        files.push_back("C:\\a.txt");
    };
    std::vector<std::string> answers;
    TStringList files;
    duringDrag = [&] {
        for (int i = 0; i < 3; ++i) {  // the drop target may ask several times
            std::string data = "stale";
            source.DoGetStringData(data);
            answers.push_back(data);
        }
        source.DoGetFileList(files);
    };
    control.Press(TMouseButton::mbLeft, 0, 0);
    control.Move(ssLeft, 9, 0);
    EXPECT_THAT(answers, ElementsAre("(smile)", "(smile)", "(smile)"));
    EXPECT_THAT(files, ElementsAre("C:\\a.txt"));
}

TEST(DragSourceRunnerTest, WithoutRunnerADragBeginsAndEnds) {
    FakeControl control;
    TNativeDragSource source;
    std::vector<std::string> log;
    source.OnDragBegin = [&](TObject* sender, std::int32_t x, std::int32_t y) {
        EXPECT_EQ(sender, &control);
        log.push_back("begin" + At(x, y));
    };
    source.OnDragEnd = [&](TObject*) { log.push_back("end"); };
    source.SetControl(&control);
    control.Press(TMouseButton::mbLeft, 5, 5);
    control.Move(ssLeft, 20, 5);
    EXPECT_THAT(log, ElementsAre("begin(5,5)", "end"));
    EXPECT_FALSE(source.Dragging());
    EXPECT_EQ(source.MouseDownPos(), (TPoint{-1, -1}));
}

TEST(DragSourceRunnerTest, ARunnerThatDoesNotEndTheDragIsEndedOnce) {
    FakeControl control;
    int ends = 0;
    TNativeDragSource source{[](TNativeDragSource&) {}};
    source.OnDragEnd = [&](TObject*) { ++ends; };
    source.SetControl(&control);
    control.Press(TMouseButton::mbLeft, 5, 5);
    control.Move(ssLeft, 20, 5);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(source.Dragging());
}

TEST(DragSourceRunnerTest, AFailingRunnerLeavesTheComponentUsable) {
    FakeControl control;
    int runs = 0;
    TNativeDragSource source{[&](TNativeDragSource&) {
        if (++runs == 1) throw std::runtime_error("drag failed");
    }};
    source.SetControl(&control);
    control.Press(TMouseButton::mbLeft, 5, 5);
    EXPECT_THROW(control.Move(ssLeft, 20, 5), std::runtime_error);
    EXPECT_FALSE(source.Dragging());
    EXPECT_EQ(source.MouseDownPos(), (TPoint{-1, -1}));
    control.Press(TMouseButton::mbLeft, 5, 5);
    control.Move(ssLeft, 20, 5);
    EXPECT_EQ(runs, 2);
}

// ---- Attaching and detaching ------------------------------------------------------------

TEST_F(DragSourceTest, AttachingTheSameControlAgainChangesNothing) {
    source.SetControl(&control);
    EXPECT_EQ(source.GetControl(), &control);
    control.Press(TMouseButton::mbLeft, 1, 1);
    control.Move(0, 2, 2);
    EXPECT_THAT(log, ElementsAre("old-down(1,1)", "old-move(2,2)"));  // each once, not hooked twice

    // A handler assigned after attaching survives setting the same control again.
    control.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("late-down"); };
    source.SetControl(&control);
    control.Press(TMouseButton::mbLeft, 1, 1);
    EXPECT_EQ(log.back(), "late-down");

    source.SetControl(nullptr);
    EXPECT_EQ(source.GetControl(), nullptr);
    log.clear();
    control.Press(TMouseButton::mbLeft, 1, 1);
    control.Move(ssLeft, 50, 50);
    EXPECT_THAT(log, ElementsAre("old-down(1,1)", "old-move(50,50)"));  // the originals, no drag
    EXPECT_EQ(source.MouseDownPos(), (TPoint{-1, -1}));
}

TEST_F(DragSourceTest, AnotherControlRestoresTheFirstOnesHandlers) {
    FakeControl second;
    FakeControl bare;  // no handlers of its own
    source.SetControl(&bare);
    EXPECT_TRUE(control.OnMouseDown);
    EXPECT_TRUE(control.OnMouseMove);
    control.Press(TMouseButton::mbLeft, 3, 4);
    control.Move(ssLeft, 30, 40);
    EXPECT_THAT(log, ElementsAre("old-down(3,4)", "old-move(30,40)"));

    // Handlers assigned to an attached control are overwritten by the detach.
    bare.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("late-down"); };
    bare.OnMouseMove = [&](TObject*, TShiftState, int, int) { log.push_back("late-move"); };
    source.SetControl(&second);
    EXPECT_FALSE(bare.OnMouseDown);
    EXPECT_FALSE(bare.OnMouseMove);
    EXPECT_TRUE(second.OnMouseDown);
    EXPECT_TRUE(second.OnMouseMove);
    EXPECT_EQ(source.GetControl(), &second);
}

TEST_F(DragSourceTest, AControlWithoutHandlersStillRecordsPresses) {
    FakeControl bare;
    std::vector<TObject*> senders;
    source.OnDragBegin = [&](TObject* sender, std::int32_t, std::int32_t) { senders.push_back(sender); };
    source.OnDragEnd = [&](TObject* sender) { senders.push_back(sender); };
    source.SetControl(&bare);
    bare.Press(TMouseButton::mbLeft, 7, 8);
    EXPECT_EQ(source.MouseDownPos(), (TPoint{7, 8}));
    bare.Move(ssLeft, 30, 8);
    EXPECT_THAT(senders, ElementsAre(&bare, &bare));
    EXPECT_FALSE(bare.OnMouseDown == nullptr);
}

TEST(DragSourceLifetimeTest, DestroyedComponentGivesTheControlItsHandlersBack) {
    FakeControl control;
    std::vector<std::string> log;
    control.OnMouseMove = [&](TObject*, TShiftState, int x, int y) { log.push_back("old-move" + At(x, y)); };
    {
        TNativeDragSource source;
        source.SetControl(&control);
    }
    ASSERT_TRUE(control.OnMouseMove);
    EXPECT_FALSE(control.OnMouseDown);
    control.Press(TMouseButton::mbLeft, 1, 1);
    control.Move(ssLeft, 50, 50);  // would reach freed memory if the hook were still there
    EXPECT_THAT(log, ElementsAre("old-move(50,50)"));
}

TEST(DragSourceLifetimeTest, ControlDestroyedFirstIsForgotten) {
    auto control = std::make_unique<FakeControl>();
    auto source = std::make_unique<TNativeDragSource>();
    source->SetControl(control.get());
    control.reset();
    EXPECT_EQ(source->GetControl(), nullptr);

    FakeControl other;
    source->SetControl(&other);  // detaching from the dead control must not touch it
    EXPECT_EQ(source->GetControl(), &other);
    source->SetControl(nullptr);
    source.reset();  // ASan reports a use-after-free if the component reaches the old control
    EXPECT_FALSE(other.OnMouseDown);
}

TEST(DragSourceLifetimeTest, ControlDestroyedWhileAttachedThenComponentDestroyed) {
    auto source = std::make_unique<TNativeDragSource>();
    {
        FakeControl control;
        source->SetControl(&control);
    }
    EXPECT_EQ(source->GetControl(), nullptr);
    EXPECT_NO_FATAL_FAILURE(source.reset());
}

TEST(DragSourceLifetimeTest, DetachingRemovesTheFreeNotification) {
    auto first = std::make_unique<FakeControl>();
    FakeControl second;
    TNativeDragSource source;
    source.SetControl(first.get());
    source.SetControl(&second);
    first.reset();  // a notification left on the first control would make the component forget the second
    EXPECT_EQ(source.GetControl(), &second);

    auto third = std::make_unique<FakeControl>();
    {
        auto shortLived = std::make_unique<TNativeDragSource>();
        shortLived->SetControl(third.get());
        shortLived->SetControl(nullptr);
    }
    third.reset();  // ASan: heap-use-after-free if the destroyed component were still registered
}

}  // namespace
}  // namespace grinpad
