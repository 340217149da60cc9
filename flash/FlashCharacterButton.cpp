/*
 * Reads button tags into depth-sorted records and action lists, and runs the passes over the
 * records. Each record owns a FlashInstance that places another character, so the button acts as a
 * small container: it appends its own id to the path, visits its children and takes the id off
 * again. Drawing also finds out whether the mouse is over the button and tells the movie; the
 * input pass reads that back and hands it to the button's object. The object's visual state then
 * selects the records to draw.
 */
#include "flash/FlashCharacterButton.h"

#include "flash/FlashInstance.h"
#include "flash/FlashObjectButton.h"

#include <algorithm>

FlashCharacterButton::~FlashCharacterButton() {
    // Records hold plain pointers and do not free them, so records copied or moved within the
    // vector share no cleanup; the button deletes each placement once, here.
    for (FlashButtonRecord &record : records)
        delete record.placement;
}

int FlashCharacterButton::parse_records(FlashParser &parser, int version) {
    while (!parser.isTagEnd() && !parser.isFailed()) {
        int flags = parser.readU8();
        // A zero flags byte ends the records and is consumed, which leaves the reader at the
        // actions.
        if (flags == 0)
            break;
        int character = parser.readU16();
        int depth = parser.readU16();
        FlashButtonRecord &record = *(records.append(FlashButtonRecord()), records.last());
        record.states = flags;
        // Set before anything else is read, so a record cut short still has a placement for the
        // sort and the destructor.
        record.placement = new FlashInstance(depth, character);
        record.placement->matrix = FlashMatrix(parser);
        if (version == 2) {
            record.placement->cxform = FlashCXForm(parser, 4);
            if (flags & 0x10)
                FlashFilterList filters(parser);
            if (flags & 0x20)
                record.blend_mode = parser.readU8();
        }
        record.placement->updateID();
    }
    // Later passes rely on this order, back to front. The sort is stable, so records of equal
    // depth keep their file order: depths 2, 1, 2 become 1 followed by the two 2s as read.
    std::stable_sort(records.begin(), records.end(),
                     [](const FlashButtonRecord &a, const FlashButtonRecord &b) {
                         return a.placement->depth < b.placement->depth;
                     });
    return !parser.isFailed();
}

int FlashCharacterButton::parseButton(FlashParser &parser) {
    if (!parse_records(parser, 1))
        return 0;
    FlashButtonAction action;
    // No conditions are read from this tag, so its single action list gets a fixed one.
    action.conditions = 0x08;
    action.actions = FlashRef<FlashActionList>(new FlashActionList(parser));
    actions.append(action);
    return !parser.isFailed();
}

int FlashCharacterButton::parseButton2(FlashParser &parser) {
    parser.readU8();
    int offset = parser.readU16();
    if (!parse_records(parser, 2))
        return 0;
    // The offset serves as a flag: zero means no actions follow. Otherwise they are read from
    // where the records ended.
    if (offset == 0)
        return 1;
    while (!parser.isTagEnd() && !parser.isFailed()) {
        int size = parser.readU16();
        FlashButtonAction action;
        action.conditions = parser.readU8();
        action.key_condition = parser.readU8();
        action.actions = FlashRef<FlashActionList>(new FlashActionList(parser));
        actions.append(action);
        // A zero size marks the last entry, which still has actions of its own, so the test comes
        // after they are read and stored.
        if (size == 0)
            break;
    }
    return !parser.isFailed();
}

int FlashCharacterButton::parseScalingGrid(FlashParser &parser) {
    grid = FlashRect(parser);
    // The rectangle is packed in bits, so the reader has to return to a byte boundary.
    parser.align();
    return !parser.isFailed();
}

// The passes.

// The input and time passes give every record, in depth order, the button's object as its
// parent; after the input pass the button's object takes its input.
template <class Pass>
void FlashCharacterButton::walk_records(Vector<int> &path, FlashInstance *instance,
                                        const char *function, int input, Pass &&pass) {
    Flash *movie = getMovie();
    // Refusing before the path is touched keeps it balanced for the caller.
    if (!movie->canDescend(path.size(), function))
        return;
    path.append(instance->getID());
    // The reference keeps the object alive through the walk, even if a child's pass drops the
    // other references to it.
    FlashRef<FlashObject> object = movie->getObject(instance);
    for (FlashButtonRecord &record : records) {
        record.placement->parent = object;
        if (FlashCharacter *character = movie->getCharacter(record.placement->character))
            pass(character, record.placement);
    }
    // The type is checked before the cast, as the instance's object may be null or of another
    // kind. The mouse object compared here is the one set while drawing.
    if (object && input && object->getType() == FlashObject::TYPE_BUTTON)
        static_cast<FlashObjectButton *>(object.get())
            ->updateInput(movie->getMouseObject().get() == object.get());
    // Takes off the id appended above: a path of 1, 4 grew to 1, 4, 9 for the children and must
    // return to 1, 4 for the next sibling.
    path.remove(path.size() - 1, 1);
}

void FlashCharacterButton::update(Vector<int> &path, FlashInstance *instance) {
    walk_records(path, instance, "update", 1,
                 [&path](FlashCharacter *character, FlashInstance *placement) {
                     character->update(path, placement);
                 });
}

void FlashCharacterButton::advance(Vector<int> &path, FlashInstance *instance, float step) {
    walk_records(path, instance, "advance", 0,
                 [&path, step](FlashCharacter *character, FlashInstance *placement) {
                     character->advance(path, placement, step);
                 });
}

void FlashCharacterButton::render(Vector<int> &path, FlashInstance *instance) {
    Flash *movie = getMovie();
    if (!movie->canDescend(path.size(), "render"))
        return;
    path.append(instance->getID());
    FlashRef<FlashObject> object = movie->getObject(instance);
    auto *button = object && object->getType() == FlashObject::TYPE_BUTTON
                       ? static_cast<FlashObjectButton *>(object.get())
                       : nullptr;
    pushMatrix();
    mulMatrix(instance->matrix.getMat4());
    // Taken after the instance's matrix is multiplied in, so the object gets the full transform of
    // the button, the same one used to map the mouse below.
    if (button)
        button->setRenderMatrix(getMatrix());
    pushColor();
    mulColor(instance->cxform);

    int mx = 0, my = 0;
    if (button && flashInversePoint(getMatrix(), static_cast<float>(movie->getMouseX()),
                                    static_cast<float>(movie->getMouseY()), mx, my)) {
        for (FlashButtonRecord &record : records) {
            // Hit records are tested whatever state is showing, so an area that is not drawn can
            // still catch the mouse. One hit is enough.
            if (!(record.states & FlashButtonRecord::STATE_HIT))
                continue;
            FlashCharacter *character = movie->getCharacter(record.placement->character);
            if (character && character->hitTest(record.placement, mx, my)) {
                movie->setMouseObject(object);
                break;
            }
        }
    }
    // Without a button object the mask is 0 and no record is drawn.
    int mask = button ? button->getVisualState() : 0;
    for (FlashButtonRecord &record : records) {
        if (!(record.states & mask))
            continue;
        if (FlashCharacter *character = movie->getCharacter(record.placement->character))
            character->render(path, record.placement, grid);
    }

    popColor();
    popMatrix();
    path.remove(path.size() - 1, 1);
}

// A button may place a sprite that places the button again: the bounds walk through buttons
// nests as deep as the passes may, and visits no more characters than the sprites' walks (a
// button placing itself twice would otherwise branch 2^64 times).
namespace {
int flash_button_bounds_nesting = 0;
} // namespace

void FlashCharacterButton::getBounds(FlashRect &result, FlashInstance *instance) {
    result = FlashRect();
    // Both refusals leave the result empty, and the visit check is not reached when the nesting
    // check refuses.
    if (!getMovie()->canDescend(flash_button_bounds_nesting, "getBounds") ||
        !getMovie()->canVisit("getBounds"))
        return;
    // No return may come between this and the matching decrement: a missed one would lower the
    // depth left to every later bounds call, as all buttons share the count.
    flash_button_bounds_nesting++;
    for (FlashButtonRecord &record : records) {
        FlashCharacter *character = getMovie()->getCharacter(record.placement->character);
        if (character == nullptr)
            continue;
        FlashRect bounds;
        character->getBounds(bounds, record.placement);
        // Every record counts whatever its states, so the bounds do not change as the button is
        // pressed or released.
        result.unite(bounds);
    }
    flash_button_bounds_nesting--;
    // The children's boxes are in the button's space; the union is moved to the parent's space
    // once, at the end.
    result.transform(instance->matrix.getMat4());
}

FlashCharacter *FlashCharacterButton::clone(int new_id) {
    // The constructor tries to enter the copy under the new id. As with any character, the caller
    // should check isDefined to know whether the dictionary took it.
    auto *button = new FlashCharacterButton(getMovie(), new_id);
    button->grid = grid;
    for (const FlashButtonRecord &record : records) {
        FlashButtonRecord &copy =
            *(button->records.append(FlashButtonRecord()), button->records.last());
        copy.states = record.states;
        copy.blend_mode = record.blend_mode;
        // Each placement is copied because both destructors delete their own; sharing the pointer
        // would free it twice.
        copy.placement = new FlashInstance(*record.placement);
    }
    // The action lists are shared by reference, so a change to a list's registers or pool shows in
    // both buttons.
    button->actions = actions;
    return button;
}
