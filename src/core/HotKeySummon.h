#pragma once
// The round trip of a summon by hotkey: the chord brings the window up where it is, on the
// Main page; the chord again, Esc or typing the code sends it back exactly as it was
// (hidden stays hidden, minimised stays minimised, a window on screen stays on screen with
// its page). The window's stay-on-top style is never touched, so it survives the trip.

namespace grinpad {

enum class TWindowShow { Hidden, Minimized, Normal, Maximized };

// What the round trip restores: how the window is shown and which page is current.
struct TWindowLook {
    TWindowShow Show = TWindowShow::Normal;
    int Page = 0;
    friend bool operator==(const TWindowLook&, const TWindowLook&) = default;
};

enum class TChordAction {
    Summon,    // remember the window in front and the look, then show the summoned look
    Return,    // go back: the look to restore is what End() gives
    FocusOnly  // Grinpad itself is in front: the Main page and the board, no round trip
};

class THotKeySummon {
public:
    bool Active() const { return active_; }
    // The look to go back to; meaningful while Active().
    const TWindowLook& Before() const { return before_; }

    // The chord was pressed while the window looks like `now`. `ownWindowInFront`: the
    // window in front belongs to Grinpad. `mainPage` is the Main page's index.
    TChordAction ChordPressed(const TWindowLook& now, bool ownWindowInFront, int mainPage);

    // How the window is shown for a summon from `before`: where it is, on the Main page. A
    // hidden or minimised window comes back in `restoreState` (normal or maximised), as a
    // click on the tray icon brings it.
    static TWindowLook SummonedLook(const TWindowLook& before, TWindowShow restoreState, int mainPage);

    // The way back, by the chord, Esc or typing: ends the round trip and gives the look to
    // restore. A hidden window keeps the Main page (nothing runs behind the tray icon).
    TWindowLook End();

    // The user took the window over (tray click, second start, minimise, another program
    // activated): the round trip ends where the window is now, and nothing is restored.
    void Forget() { active_ = false; }

private:
    bool active_ = false;
    TWindowLook before_;
};

}  // namespace grinpad
