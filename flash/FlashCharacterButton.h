/* FlashCharacterButton: the character of a button (DefineButton, DefineButton2), type 5. It
 * owns its records (a character placed at a depth with its own matrix and colour transform,
 * shown in some of the states up 1, over 2 and down 4, or used for hit tests 8), sorted by
 * depth, and its condition actions, which the button's ActionScript object (FlashObjectButton)
 * runs on the pointer's transitions and on keys: per entry the transition bits (idle to
 * over-up 1, over-up to idle 2, over-up to over-down 4, over-down to over-up 8, over-down to
 * out-down 16, out-down to over-down 32, out-down to idle 64, idle to over-down 128), the key
 * condition (bits 7 to 1 a key code, bit 0 over-down to idle) and an action list.
 *
 * The character draws the records of the object's visual state and, while drawing, makes the
 * object the movie's mouse target when the pointer is over a hit-test record; the object's
 * input step then reads that. State lives in the object only.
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

struct FlashButtonRecord {
    enum {
        STATE_UP = 0x01,
        STATE_OVER = 0x02,
        STATE_DOWN = 0x04,
        STATE_HIT = 0x08,
    };
    int states = 0;
    int blend_mode = 0;
    // Owned by the button.
    FlashInstance *placement = nullptr;
};

class FlashCharacterButton : public FlashCharacter {
public:
    FlashCharacterButton(Flash *movie, int id) : FlashCharacter(TYPE_BUTTON, movie, id) {}
    // Reads the id.
    FlashCharacterButton(Flash *movie, FlashParser &parser)
        : FlashCharacter(TYPE_BUTTON, movie, parser) {}
    ~FlashCharacterButton() override;
    FlashCharacterButton(const FlashCharacterButton &) = delete;
    FlashCharacterButton &operator=(const FlashCharacterButton &) = delete;

    int parseButton(FlashParser &parser);
    int parseButton2(FlashParser &parser);
    int parseScalingGrid(FlashParser &parser);

    void update(Vector<int> &path, FlashInstance *instance) override;
    void advance(Vector<int> &path, FlashInstance *instance, float step) override;
    void render(Vector<int> &path, FlashInstance *instance) override;
    void getBounds(FlashRect &bounds, FlashInstance *instance) override;
    FlashCharacter *clone(int id) override;

    void addAction(const FlashButtonAction &action) { actions.append(action); }
    int getNumActions() const { return actions.size(); }
    const FlashButtonAction &getButtonAction(int num) const { return actions[num]; }
    // A new reference to the action list of that entry.
    FlashRef<FlashActionList> getAction(int num) const { return actions[num].actions; }

    int getNumRecords() const { return records.size(); }
    const FlashButtonRecord &getRecord(int num) const { return records[num]; }
    const FlashRect &getGrid() const { return grid; }

private:
    int parse_records(FlashParser &parser, int version);
    template <class Pass>
    void walk_records(Vector<int> &path, FlashInstance *instance, const char *function, int input,
                      Pass &&pass);

    FlashRect grid;
    Vector<FlashButtonRecord> records;
    Vector<FlashButtonAction> actions;
};
