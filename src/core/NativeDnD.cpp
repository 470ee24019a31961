#include "NativeDnD.h"

#include <cmath>
#include <utility>

namespace grinpad {

namespace {
constexpr TPoint NoPress{-1, -1};
}

TNativeDragSource::TNativeDragSource(TDragRunner runner) : FRunner(std::move(runner)) {}

// The control gets its own handlers back, so it never calls into a destroyed component.
TNativeDragSource::~TNativeDragSource() { Detach(); }

void TNativeDragSource::SetControl(TMouseEventSource* Value) {
    if (Value == FControl) return;
    Detach();
    if (Value) Attach(Value);
}

void TNativeDragSource::Attach(TMouseEventSource* control) {
    FControl = control;
    FOldMouseDown = control->OnMouseDown;
    FOldMouseMove = control->OnMouseMove;
    control->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        ControlMouseMove(Sender, Shift, X, Y);
    };
    control->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ControlMouseDown(Sender, Button, Shift, X, Y);
    };
    // A control destroyed before the component: forget it and never touch it again.
    FFreeCookie = control->AddFreeNotification([this] {
        FControl = nullptr;
        FFreeCookie = 0;
        FOldMouseDown = nullptr;
        FOldMouseMove = nullptr;
    });
}

void TNativeDragSource::Detach() {
    if (!FControl) return;
    TMouseEventSource* control = FControl;
    FControl = nullptr;
    control->RemoveFreeNotification(FFreeCookie);
    FFreeCookie = 0;
    control->OnMouseMove = std::exchange(FOldMouseMove, nullptr);
    control->OnMouseDown = std::exchange(FOldMouseDown, nullptr);
}

void TNativeDragSource::ControlMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    FMouseDownPos = Button == TMouseButton::mbLeft ? TPoint{X, Y} : NoPress;
    // A copy: the handler may re-attach the component and so replace FOldMouseDown.
    if (TMouseEvent old = FOldMouseDown) old(Sender, Button, Shift, X, Y);
}

void TNativeDragSource::ControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
    if (FDragging) return;
    if (FMouseDownPos != NoPress) {
        if ((Shift & ssLeft) != 0) {
            const double dx = static_cast<double>(X) - FMouseDownPos.X;
            const double dy = static_cast<double>(Y) - FMouseDownPos.Y;
            if (std::sqrt(dx * dx + dy * dy) > DragThreshold) {
                DoDragBegin();
                try {
                    if (FRunner) {
                        FRunner(*this);
                    }
                } catch (...) {
                    // The drag is over however it ended; a failed run leaves no gesture behind.
                    FDragging = false;
                    FMouseDownPos = NoPress;
                    throw;
                }
                // Without a runner (or a runner that did not end the drag) the drag ends here.
                if (FDragging) DoDragEnd();
                FMouseDownPos = NoPress;
            }
        } else {
            FMouseDownPos = NoPress;
        }
    }
    if (TMouseMoveEvent old = FOldMouseMove) old(Sender, Shift, X, Y);
}

void TNativeDragSource::DoDragBegin() {
    FDragging = true;
    if (OnDragBegin) OnDragBegin(FControl, FMouseDownPos.X, FMouseDownPos.Y);
}

void TNativeDragSource::DoDragEnd() {
    FDragging = false;
    if (OnDragEnd) OnDragEnd(FControl);
}

void TNativeDragSource::DoGetStringData(std::string& StringData) {
    StringData.clear();
    if (OnDragGetStringData) OnDragGetStringData(FControl, StringData);
}

void TNativeDragSource::DoGetEightBitStringData(std::string& StringData) {
    if (!OnDragGetEightBitStringData) return DoGetStringData(StringData);
    StringData.clear();
    OnDragGetEightBitStringData(FControl, StringData);
}

void TNativeDragSource::DoGetFileList(TStringList& FileList) {
    if (OnDragGetFileList) OnDragGetFileList(FControl, FileList);
}

}  // namespace grinpad
