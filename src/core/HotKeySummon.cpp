#include "HotKeySummon.h"

namespace grinpad {

TChordAction THotKeySummon::ChordPressed(const TWindowLook& now, bool ownWindowInFront, int mainPage) {
    if (active_) return TChordAction::Return;
    if (ownWindowInFront) return TChordAction::FocusOnly;
    active_ = true;
    before_ = now;
    // A hidden window shows the Main page when it comes back, and keeps it when it goes.
    if (now.Show == TWindowShow::Hidden) before_.Page = mainPage;
    return TChordAction::Summon;
}

TWindowLook THotKeySummon::SummonedLook(const TWindowLook& before, TWindowShow restoreState, int mainPage) {
    TWindowShow show = before.Show;
    if (show == TWindowShow::Hidden || show == TWindowShow::Minimized)
        show = restoreState == TWindowShow::Maximized ? TWindowShow::Maximized : TWindowShow::Normal;
    return {show, mainPage};
}

TWindowLook THotKeySummon::End() {
    active_ = false;
    return before_;
}

}  // namespace grinpad
