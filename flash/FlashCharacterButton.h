/* FlashCharacterButton: the character of a button (DefineButton, DefineButton2), type 5. Its
 * condition actions are what the button's ActionScript object (FlashObjectButton) runs on the
 * pointer's transitions and on keys: per entry the transition bits (idle to over-up 1, over-up
 * to idle 2, over-up to over-down 4, over-down to over-up 8, over-down to out-down 16, out-down
 * to over-down 32, out-down to idle 64, idle to over-down 128), the key condition (bits 7 to 1
 * a key code, bit 0 over-down to idle) and an action list.
 *
 * For now the character holds its condition actions; the tag readers, the records and their
 * drawing and hit tests come with the player's buttons.
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashAction.h"
#include "flash/FlashCharacter.h"
#include "flash/FlashRef.h"

struct FlashButtonAction {
    int conditions = 0;
    int key_condition = 0;
    FlashRef<FlashActionList> actions;
};

class FlashCharacterButton : public FlashCharacter {
public:
    FlashCharacterButton(Flash *movie, int id) : FlashCharacter(TYPE_BUTTON, movie, id) {}

    void addAction(const FlashButtonAction &action) { actions.append(action); }
    int getNumActions() const { return actions.size(); }
    const FlashButtonAction &getButtonAction(int num) const { return actions[num]; }
    // A new reference to the action list of that entry.
    FlashRef<FlashActionList> getAction(int num) const { return actions[num].actions; }

private:
    Vector<FlashButtonAction> actions;
};
