#pragma once
// The common base of everything that can be the sender of an event, and the mouse
// event types that controls publish.

#include <functional>
#include <vector>

namespace grinpad {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2 };

// Keys and buttons held during a mouse event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;
constexpr TShiftState ssLeft = 1u << 3;
constexpr TShiftState ssRight = 1u << 4;
constexpr TShiftState ssMiddle = 1u << 5;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Anything that publishes the two mouse events a drag source hooks into. The control
// tells whoever registered for it when it is being destroyed, so nothing keeps calling
// into a control that is gone.
class TMouseEventSource : public TObject {
public:
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;

    ~TMouseEventSource() override;

    // Registers a callback run from the destructor; the returned cookie removes it.
    int AddFreeNotification(std::function<void()> callback);
    void RemoveFreeNotification(int cookie);

private:
    struct Notification {
        int cookie;
        std::function<void()> callback;
    };
    std::vector<Notification> freeNotifications_;
    int nextCookie_ = 1;
};

}  // namespace grinpad
