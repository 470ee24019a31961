#include "Object.h"

#include <algorithm>

namespace grinpad {

TMouseEventSource::~TMouseEventSource() {
    // Move the list out first: a callback may remove itself while we walk it.
    auto notifications = std::move(freeNotifications_);
    freeNotifications_.clear();
    for (auto& n : notifications) {
        if (n.callback) n.callback();
    }
}

int TMouseEventSource::AddFreeNotification(std::function<void()> callback) {
    const int cookie = nextCookie_++;
    freeNotifications_.push_back({cookie, std::move(callback)});
    return cookie;
}

void TMouseEventSource::RemoveFreeNotification(int cookie) {
    std::erase_if(freeNotifications_, [cookie](const Notification& n) { return n.cookie == cookie; });
}

}  // namespace grinpad
