/*
 * Turns one button's pointer and key input into script runs. updateInput steps the pointer state,
 * hands the transition to fireEvent, derives the visual state and then lets runKeyConditions look
 * at the queued keys. A script run on the way can disable the button or detach it from its
 * instance, so the context and the character are fetched again after scripts instead of being
 * kept.
 */
#include "flash/FlashObjectButton.h"

#include "flash/Flash.h"
#include "flash/FlashAction.h"
#include "flash/FlashCharacterButton.h"
#include "flash/FlashContext.h"
#include "flash/FlashPointer.h"
#include "flash/FlashVariable.h"
#include "platform/App.h"

#include <cstring>

FlashObjectButton::FlashObjectButton(Flash *movie, FlashInstance *instance)
    : FlashObject(TYPE_BUTTON, movie) {
    attachInstance(instance);
}

int FlashObjectButton::setMember(const char *name, const FlashVariable &value) {
    if (strcmp(name, "enabled") == 0) {
        enabled = value.getBoolSafe() ? 1 : 0;
        return 1;
    }
    return FlashObject::setMember(name, value);
}

int FlashObjectButton::getMember(const char *name, FlashVariable &result) {
    if (strcmp(name, "enabled") == 0) {
        result = FlashVariable(enabled != 0);
        return 1;
    }
    return FlashObject::getMember(name, result);
}

FlashCharacterButton *FlashObjectButton::getButton() const {
    FlashCharacter *character = getCharacter();
    return character && character->getType() == FlashCharacter::TYPE_BUTTON
               ? static_cast<FlashCharacterButton *>(character)
               : nullptr;
}

// Codes 1 to 19 go through the table, capital letters become small ones and the rest pass
// unchanged: 13 gives App::KEY_RETURN, 65 ('A') gives 97 ('a') and 32 stays 32.
int FlashObjectButton::toEngineKey(int code) {
    static const int keys[20] = {
        0,   App::KEY_LEFT, App::KEY_RIGHT, App::KEY_HOME,   App::KEY_END,
        App::KEY_INSERT, App::KEY_DELETE, 7, App::KEY_BACKSPACE, 9,
        10,  11,  12,  App::KEY_RETURN, App::KEY_UP, App::KEY_DOWN,
        App::KEY_PGUP, App::KEY_PGDOWN, App::KEY_TAB, App::KEY_ESC,
    };
    if (code >= 1 && code <= 19)
        return keys[code];
    return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
}

void FlashObjectButton::updateInput(int over) {
    Flash *movie = getMovie();
    FlashRun run(movie);
    // The counted reference keeps this object alive to the end of the update, even if a handler
    // drops the last other one.
    FlashRef<FlashObject> held = getSelf();
    int down = movie->getMouseButton();
    if (enabled) {
        const FlashPointerStep &step = flashPointerStep(pointer_state, down, over);
        // The new state is stored before the event fires, so a handler already finds the button in
        // it.
        pointer_state = step.next;
        if (step.event)
            fireEvent(step.event, step.transition, step.release);
    } else if (!down || !over) {
        // While disabled, a press still held over the button keeps its state until the mouse goes
        // up or leaves.
        pointer_state = 0;
    }
    visual_state = pointer_state == 1 ? 2 : pointer_state == 3 ? 4 : 1;
    // enabled is tested again because the handler just run may have cleared it.
    if (enabled && getContext())
        runKeyConditions();
}

// Each entry with a key runs once when that key was queued this update.
void FlashObjectButton::runKeyConditions() {
    FlashCharacterButton *button = getButton();
    Flash *movie = getMovie();
    for (int i = 0; button && i < button->getNumActions(); i++) {
        // The key code sits above bit 0, so a key_condition of 26 gives code 13. Code 0 means the
        // entry waits for no key.
        int code = button->getButtonAction(i).key_condition >> 1;
        if (code == 0)
            continue;
        int key = toEngineKey(code);
        bool queued = false;
        for (int k = 0; k < movie->getNumKeys() && !queued; k++)
            queued = movie->getKey(k) == key;
        FlashContext *context = getContext();
        if (queued && context) {
            FlashVariable result;
            context->runActions(result, button->getAction(i), getSelf());
        }
        button = getButton();
    }
}

void FlashObjectButton::fireEvent(const char *name, int transition, int release) {
    FlashRef<FlashObject> held = getSelf();
    FlashVariable value;
    FlashVariable result;
    if (isMember(name) && getMember(name, value)) {
        // The handler runs in the context its action list belongs to, while the condition actions
        // below run in the button's own.
        FlashRef<FlashActionList> actions = value.getActionsSafe();
        if (actions && actions->getContext())
            actions->getContext()->callActions(result, actions, held);
    }
    FlashCharacterButton *button = getButton();
    for (int i = 0; button && i < button->getNumActions(); i++) {
        const FlashButtonAction &entry = button->getButtonAction(i);
        // Either mask is enough, and an entry that matches both still runs once.
        bool runs = (entry.conditions & transition) || (entry.key_condition & release);
        // A counted copy keeps the actions alive if their own run destroys the button's entry.
        FlashRef<FlashActionList> actions = entry.actions;
        FlashContext *context = getContext();
        if (runs && context)
            context->runActions(result, actions, held);
        button = getButton();
    }
}
