#pragma once
// The keys of a summon. The key press that asks Grinpad to type (Enter) or to go back (Esc)
// is taken whole, its repeats and its release included, so that none of it reaches the
// program Grinpad goes back to (a held Enter would send a chat message there). And the code
// is typed only once no modifier key is held (Ctrl and Shift still down from the hotkey,
// Shift held through a double click), so that the program receives plain characters, never
// Ctrl+( or Alt+w.

namespace grinpad {

enum class TSummonKey { Enter, Escape };

enum class TSummonStep {
    Wait,    // nothing to do yet: a key of the press or a modifier key is still down
    Type,    // type Index() now
    Return,  // go back without typing
};

class TSummonKeys {
public:
    // Enter or Esc went down (a repeat too). Enter asks to type `current`; Esc asks to go
    // back, and wins over a typing that still waits.
    void KeyDown(TSummonKey key, int current);
    void KeyUp(TSummonKey key);
    // A double click asked to type `index`: there is no key of its own to wait for.
    void Clicked(int index);
    // What to do now, with `modifierHeld` telling whether Ctrl, Alt, Shift or a Windows key
    // is down. Type and Return end what was asked.
    TSummonStep Next(bool modifierHeld);
    // The picture to type.
    int Index() const { return index_; }
    // Something was asked and is not done yet.
    bool Waiting() const { return asked_ != TAsked::Nothing; }
    // The summon ended another way: nothing that was asked is done.
    void Reset();

private:
    enum class TAsked { Nothing, Type, Return };
    TAsked asked_ = TAsked::Nothing;
    int index_ = -1;
    bool enterDown_ = false;
    bool escapeDown_ = false;
};

}  // namespace grinpad
