#include "SummonKeys.h"

namespace grinpad {

void TSummonKeys::KeyDown(TSummonKey key, int current) {
    if (key == TSummonKey::Escape) {
        escapeDown_ = true;
        asked_ = TAsked::Return;
        return;
    }
    enterDown_ = true;
    if (asked_ == TAsked::Return) return;
    asked_ = TAsked::Type;
    index_ = current;
}

void TSummonKeys::KeyUp(TSummonKey key) {
    if (key == TSummonKey::Escape)
        escapeDown_ = false;
    else
        enterDown_ = false;
}

void TSummonKeys::Clicked(int index) {
    if (asked_ == TAsked::Return) return;
    asked_ = TAsked::Type;
    index_ = index;
}

TSummonStep TSummonKeys::Next(bool modifierHeld) {
    switch (asked_) {
        case TAsked::Nothing:
            return TSummonStep::Wait;
        case TAsked::Return:
            if (escapeDown_) return TSummonStep::Wait;
            Reset();
            return TSummonStep::Return;
        case TAsked::Type:
            if (enterDown_ || modifierHeld) return TSummonStep::Wait;
            asked_ = TAsked::Nothing;
            return TSummonStep::Type;
    }
    return TSummonStep::Wait;
}

void TSummonKeys::Reset() {
    asked_ = TAsked::Nothing;
    enterDown_ = false;
    escapeDown_ = false;
}

}  // namespace grinpad
