#pragma once
// TNativeDragSource: turns a left-button press on a control followed by a move of more
// than five pixels into a system drag-and-drop operation. It hooks the control's
// OnMouseDown and OnMouseMove slots, keeps the previous handlers and calls them on.
// The data is asked for through events at the moment the drop target wants it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Object.h"

namespace grinpad {

using TStringList = std::vector<std::string>;

using TDragBeginEvent = std::function<void(TObject* Sender, std::int32_t MouseX, std::int32_t MouseY)>;
using TDragFileListEvent = std::function<void(TObject* Sender, TStringList& FileList)>;
using TDragStringDataEvent = std::function<void(TObject* Sender, std::string& StringData)>;

class TNativeDragSource;

// Runs one complete, modal drag for the component and calls its DoDragEnd once the
// drag is over, whatever the outcome. The Windows back end provides the real one.
using TDragRunner = std::function<void(TNativeDragSource& Source)>;

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

class TNativeDragSource : public TObject {
public:
    explicit TNativeDragSource(TDragRunner runner = {});
    ~TNativeDragSource() override;

    TMouseEventSource* GetControl() const { return FControl; }
    void SetControl(TMouseEventSource* Value);

    TDragFileListEvent OnDragGetFileList;
    TDragStringDataEvent OnDragGetStringData;
    // Asked for the 8-bit text (CF_TEXT) of a drag, where it differs from the Unicode text;
    // unassigned, the 8-bit text is the string data's.
    TDragStringDataEvent OnDragGetEightBitStringData;
    TDragBeginEvent OnDragBegin;
    TNotifyEvent OnDragEnd;

    // A free integer for the owner's use.
    std::intptr_t Tag = 0;

    // Called by the drag-and-drop back end while a drag runs.
    void DoGetStringData(std::string& StringData);
    // The 8-bit text's source: OnDragGetEightBitStringData, or else DoGetStringData.
    void DoGetEightBitStringData(std::string& StringData);
    void DoGetFileList(TStringList& FileList);
    void DoDragEnd();

    // State, for the owner and for tests.
    TPoint MouseDownPos() const { return FMouseDownPos; }
    bool Dragging() const { return FDragging; }

    // Distance (in pixels) the pointer must exceed from the press point to start a drag: 5 in
    // the design, at 96 DPI. The owner sets it for the DPI of the control's screen.
    static constexpr double DesignDragThreshold = 5.0;
    double DragThreshold = DesignDragThreshold;

private:
    void DoDragBegin();
    void Attach(TMouseEventSource* control);
    void Detach();
    void ControlMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

    TDragRunner FRunner;
    TMouseEventSource* FControl = nullptr;
    int FFreeCookie = 0;
    TMouseEvent FOldMouseDown;
    TMouseMoveEvent FOldMouseMove;
    TPoint FMouseDownPos{-1, -1};
    bool FDragging = false;
};

}  // namespace grinpad
