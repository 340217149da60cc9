/*
 * Reads a SWF timeline into frames and replays those frames for the clips placed from it. While
 * loading, parseTags walks the tags and parseTag hands each to its reader, coming back to
 * parseTags for a nested DefineSprite. At run time update, advance and render follow one pattern:
 * append the instance's id to the path, let getInstances find the clip object and its sorted
 * instances, call the children, then take the id off again. Frames are shared by all clips of the
 * sprite, so what differs between clips comes from the clip object.
 */
#include "flash/FlashCharacterSprite.h"

#include "corelib/Log.h"
#include "flash/Flash.h"
#include "flash/FlashCharacterBitmap.h"
#include "flash/FlashCharacterButton.h"
#include "flash/FlashCharacterEdit.h"
#include "flash/FlashCharacterFont.h"
#include "flash/FlashCharacterMorph.h"
#include "flash/FlashCharacterShape.h"
#include "flash/FlashCharacterText.h"
#include "flash/FlashFrame.h"
#include "flash/FlashInstance.h"
#include "flash/FlashObjectSprite.h"

#include <algorithm>

namespace {

// SWF tag codes that parseTag acts on. The file format fixes the values, so they can't be
// renumbered; a code found neither here nor in isSkipped is still passed over, but with a warning.
enum {
    TAG_END = 0,
    TAG_SHOW_FRAME = 1,
    TAG_DEFINE_SHAPE = 2,
    TAG_DEFINE_BUTTON = 7,
    TAG_DEFINE_FONT = 10,
    TAG_DEFINE_TEXT = 11,
    TAG_DEFINE_FONT_INFO = 13,
    TAG_PLACE_OBJECT = 4,
    TAG_REMOVE_OBJECT = 5,
    TAG_DEFINE_BITS = 6,
    TAG_JPEG_TABLES = 8,
    TAG_DO_ACTION = 12,
    TAG_DEFINE_BITS_LOSSLESS = 20,
    TAG_DEFINE_BITS_JPEG2 = 21,
    TAG_DEFINE_SHAPE2 = 22,
    TAG_PLACE_OBJECT2 = 26,
    TAG_REMOVE_OBJECT2 = 28,
    TAG_DEFINE_SHAPE3 = 32,
    TAG_DEFINE_TEXT2 = 33,
    TAG_DEFINE_BUTTON2 = 34,
    TAG_DEFINE_BITS_JPEG3 = 35,
    TAG_DEFINE_BITS_LOSSLESS2 = 36,
    TAG_DEFINE_EDIT_TEXT = 37,
    TAG_DEFINE_SPRITE = 39,
    TAG_FRAME_LABEL = 43,
    TAG_DEFINE_MORPH_SHAPE = 46,
    TAG_DEFINE_FONT2 = 48,
    TAG_EXPORT_ASSETS = 56,
    TAG_DO_INIT_ACTION = 59,
    TAG_DEFINE_FONT_INFO2 = 62,
    TAG_PLACE_OBJECT3 = 70,
    TAG_IMPORT_ASSETS2 = 71,
    TAG_DEFINE_FONT3 = 75,
    TAG_DEFINE_SCALING_GRID = 78,
    TAG_DEFINE_SHAPE4 = 83,
    TAG_DEFINE_MORPH_SHAPE2 = 84,
    TAG_DEFINE_BITS_JPEG4 = 90,
};

// Tags read past silently: sound, the file's attributes, metadata and font hints.
bool isSkipped(int code) {
    switch (code) {
    case 9:  // SetBackgroundColor
    case 14: // DefineSound
    case 15: // StartSound
    case 18: // SoundStreamHead
    case 19: // SoundStreamBlock
    case 45: // SoundStreamHead2
    case 69: // FileAttributes
    case 73: // DefineFontAlignZones
    case 74: // CSMTextSettings
    case 77: // Metadata
    case 88: // DefineFontName
        return true;
    default:
        return false;
    }
}

} // namespace

FlashCharacterSprite::FlashCharacterSprite(Flash *movie, int id)
    : FlashCharacter(TYPE_SPRITE, movie, id) {}

FlashCharacterSprite::FlashCharacterSprite(Flash *movie, FlashParser &parser)
    : FlashCharacter(TYPE_SPRITE, movie, parser) {
    // The frame count must be consumed although frames are counted from the ShowFrame tags,
    // because the first nested tag starts right after these two bytes.
    parser.readU16();
}

FlashCharacterSprite::~FlashCharacterSprite() {
    for (FlashFrame *frame : frames)
        delete frame;
}

// The tag loop.

int FlashCharacterSprite::parseTags(FlashParser &parser, int nesting) {
    // While tags are read, the last frame is open and collects placements. ShowFrame closes it by
    // appending a copy and End drops the one left over: three ShowFrame tags give 1 + 3 frames, of
    // which 3 stay. An End with no ShowFrame before it leaves none, hence the frames.size() tests
    // in the passes.
    frames.append(new FlashFrame(getMovie()));
    if (parser.isEnd())
        return 0;
    while (!parser.isEnd()) {
        FlashTag tag;
        if (!parser.readTag(tag))
            return 0;
        int start = parser.getOffset();
        int end = start + tag.length;
        if (tag.code == TAG_END) {
            delete *frames.last();
            frames.remove(frames.size() - 1, 1);
            parser.setOffset(end);
            return 1;
        }
        // A failed tag ends this timeline, and because a nested sprite reports through the same
        // return value, the timelines around it as well.
        if (!parseTag(parser, tag, end, nesting) || parser.isFailed())
            return 0;
        // A reader that stopped short or ran too far is put back at end, so one misread tag
        // doesn't shift those after it. A tag of 10 bytes of which 8 were read logs 2; reading 3
        // too many logs -3.
        int consumed = parser.getOffset() - start;
        if (consumed != tag.length) {
            Log::error("FlashCharacterSprite::parseTags(): can't parse %d tag %d\n", tag.code,
                       tag.length - consumed);
            parser.setOffset(end);
        }
    }
    return 0;
}

// Returns 1 when the loop may go on, 0 when reading must stop. A new character is built first, as
// its constructor reads the id, and checked with isNew before any of its body is parsed.
int FlashCharacterSprite::parseTag(FlashParser &parser, const FlashTag &tag, int end,
                                   int nesting) {
    Flash *movie = getMovie();
    FlashFrame *frame = *frames.last();
    switch (tag.code) {
    case TAG_SHOW_FRAME:
        // The next frame begins with this frame's instances, so their number is charged before
        // copying. 1,000 instances kept over 4,000 frames cost 4,000,000, just under the limit of
        // 2^22 = 4,194,304.
        if (!movie->addInstances(frame->getInstances().size()))
            return 0;
        frames.append(new FlashFrame(movie, *frame));
        return 1;
    case TAG_PLACE_OBJECT:
        return frame->parsePlaceObject(parser, tag.length);
    case TAG_REMOVE_OBJECT:
        return frame->parseRemoveObject(parser);
    case TAG_JPEG_TABLES:
        return movie->parseJPEGTables(parser, tag.length);
    case TAG_DO_ACTION:
        return frame->parseDoAction(parser);
    case TAG_PLACE_OBJECT2:
        return frame->parsePlaceObject2(parser);
    case TAG_REMOVE_OBJECT2:
        return frame->parseRemoveObject2(parser);
    case TAG_DEFINE_SHAPE:
    case TAG_DEFINE_SHAPE2:
    case TAG_DEFINE_SHAPE3:
    case TAG_DEFINE_SHAPE4: {
        auto *shape = new FlashCharacterShape(movie, parser);
        // A refused shape is already deleted and the parser stands at end, so 1 lets the loop
        // continue, and shape must not be touched any more. The definitions below work the same
        // way.
        if (!isNew(shape, parser, end))
            return 1;
        if (tag.code == TAG_DEFINE_SHAPE)
            return shape->parseShape(parser);
        if (tag.code == TAG_DEFINE_SHAPE2)
            return shape->parseShape2(parser);
        if (tag.code == TAG_DEFINE_SHAPE3)
            return shape->parseShape3(parser);
        return shape->parseShape4(parser);
    }
    case TAG_DEFINE_FONT:
    case TAG_DEFINE_FONT2:
    case TAG_DEFINE_FONT3: {
        auto *font = new FlashCharacterFont(movie, parser);
        if (!isNew(font, parser, end))
            return 1;
        if (tag.code == TAG_DEFINE_FONT)
            return font->parseFont(parser);
        if (tag.code == TAG_DEFINE_FONT2)
            return font->parseFont2(parser);
        return font->parseFont3(parser);
    }
    case TAG_DEFINE_FONT_INFO:
    case TAG_DEFINE_FONT_INFO2: {
        // The font must have been defined earlier in the data: an unknown id or another type of
        // character stops the reading. The type check is also what makes the cast below valid.
        FlashCharacter *character = movie->getCharacter(parser.readU16());
        if (character == nullptr || character->getType() != TYPE_FONT)
            return 0;
        auto *font = static_cast<FlashCharacterFont *>(character);
        return tag.code == TAG_DEFINE_FONT_INFO ? font->parseFontInfo(parser)
                                                : font->parseFontInfo2(parser);
    }
    case TAG_DEFINE_TEXT:
    case TAG_DEFINE_TEXT2: {
        auto *text = new FlashCharacterText(movie, parser);
        if (!isNew(text, parser, end))
            return 1;
        return tag.code == TAG_DEFINE_TEXT ? text->parseText(parser) : text->parseText2(parser);
    }
    case TAG_DEFINE_EDIT_TEXT: {
        auto *edit = new FlashCharacterEdit(movie, parser);
        if (!isNew(edit, parser, end))
            return 1;
        return edit->parseEditText(parser);
    }
    case TAG_DEFINE_BUTTON:
    case TAG_DEFINE_BUTTON2: {
        auto *button = new FlashCharacterButton(movie, parser);
        if (!isNew(button, parser, end))
            return 1;
        return tag.code == TAG_DEFINE_BUTTON ? button->parseButton(parser)
                                             : button->parseButton2(parser);
    }
    case TAG_DEFINE_MORPH_SHAPE:
    case TAG_DEFINE_MORPH_SHAPE2: {
        auto *morph = new FlashCharacterMorph(movie, parser);
        if (!isNew(morph, parser, end))
            return 1;
        if (tag.code == TAG_DEFINE_MORPH_SHAPE)
            return morph->parseMorphShape(parser);
        return morph->parseMorphShape2(parser);
    }
    case TAG_DEFINE_BITS:
    case TAG_DEFINE_BITS_JPEG2:
    case TAG_DEFINE_BITS_JPEG3:
    case TAG_DEFINE_BITS_JPEG4:
    case TAG_DEFINE_BITS_LOSSLESS:
    case TAG_DEFINE_BITS_LOSSLESS2: {
        auto *bitmap = new FlashCharacterBitmap(movie, parser);
        if (!isNew(bitmap, parser, end))
            return 1;
        switch (tag.code) {
        case TAG_DEFINE_BITS:
            return bitmap->parseBits(parser, tag.length);
        case TAG_DEFINE_BITS_JPEG2:
            return bitmap->parseBitsJPEG2(parser, tag.length);
        case TAG_DEFINE_BITS_JPEG3:
            return bitmap->parse_bits_jpeg(parser, tag.length, 3);
        case TAG_DEFINE_BITS_JPEG4:
            return bitmap->parse_bits_jpeg(parser, tag.length, 4);
        case TAG_DEFINE_BITS_LOSSLESS:
            return bitmap->parseBitsLossless(parser, tag.length);
        default:
            return bitmap->parseBitsLossless2(parser, tag.length);
        }
    }
    case TAG_DEFINE_SPRITE: {
        // Checked before the constructor, so a refused sprite creates no character. Starting from
        // nesting 0, a DefineSprite met at nesting 63 is still accepted as level 64; one met
        // inside that is not.
        if (nesting >= MAX_DEPTH) {
            Log::error("FlashCharacterSprite::parseTags(): sprites are nested too deep\n");
            return 0;
        }
        auto *sprite = new FlashCharacterSprite(movie, parser);
        if (!isNew(sprite, parser, end))
            return 1;
        return sprite->parseTags(parser, nesting + 1);
    }
    case TAG_FRAME_LABEL:
        return frame->parseFrameLabel(parser, tag.length);
    case TAG_EXPORT_ASSETS:
        return movie->parseExportAssets(parser);
    case TAG_DO_INIT_ACTION:
        return movie->addInitActions(parser);
    case TAG_PLACE_OBJECT3:
        return frame->parsePlaceObject3(parser);
    case TAG_IMPORT_ASSETS2:
        return movie->parseImportAssets2(parser);
    case TAG_DEFINE_SCALING_GRID:
        return parseScalingGrid(parser);
    default:
        if (!isSkipped(tag.code))
            Log::warning("FlashCharacterSprite::parseTags(): unknown tag: %d %d\n", tag.code,
                         tag.length);
        parser.setOffset(end);
        return 1;
    }
}

// The first definition of an id wins: a later one may not replace a character that is in use
// (the root, whose tags are being read, is id 0). It is logged, deleted and its tag skipped.
bool FlashCharacterSprite::isNew(FlashCharacter *character, FlashParser &parser, int end) {
    if (character->isDefined())
        return true;
    Log::error("FlashCharacterSprite::parseTags(): character %d is already defined\n",
               character->getID());
    delete character;
    parser.setOffset(end);
    return false;
}

// Sprites and buttons take a scaling grid.
int FlashCharacterSprite::parseScalingGrid(FlashParser &parser) {
    FlashCharacter *character = getMovie()->getCharacter(parser.readU16());
    if (character && character->getType() == TYPE_BUTTON)
        return static_cast<FlashCharacterButton *>(character)->parseScalingGrid(parser);
    if (character == nullptr || character->getType() != TYPE_SPRITE)
        return 0;
    static_cast<FlashCharacterSprite *>(character)->grid = FlashRect(parser);
    return !parser.isFailed();
}

// The passes.

bool FlashCharacterSprite::canDescend(const Vector<int> &path, const char *function) {
    // The path's size is the depth reached before the caller appends its id. A caller that gets
    // false returns without touching the path.
    return getMovie()->canDescend(path.size(), function);
}

// The path must already end with this instance's id: one instance reached by two paths has two
// clip objects, which may stand on different frames. A removed instance, or an object that isn't a
// sprite, gives null and leaves the list as it was. The returned pointer doesn't own the object,
// so a caller that runs scripts needs a reference of its own.
FlashObjectSprite *FlashCharacterSprite::getInstances(Vector<int> &path, FlashInstance *instance,
                                                      InstanceList &list, bool visible) {
    if (instance->removed)
        return nullptr;
    FlashRef<FlashObject> ref = getMovie()->getPathObject(path, instance);
    if (!ref || ref->getType() != FlashObject::TYPE_SPRITE)
        return nullptr;
    FlashObjectSprite *object = static_cast<FlashObjectSprite *>(ref.get());
    if (frames.size()) {
        // With no frames the upper limit would be -1, below the lower one, which std::clamp does
        // not allow; the test above prevents that. With 5 frames, a current frame of 9 reads frame
        // 4.
        int current = std::clamp(object->getCurrentFrame(), 0, frames.size() - 1);
        for (auto &node : frames[current]->getInstances()) {
            if (!visible || node.data->visible)
                list.append(node.data);
        }
    }
    for (FlashInstance *child : object->getChildren()) {
        if (!visible || child->visible)
            list.append(child);
    }
    // The stable sort keeps a frame's instance ahead of a script-made one at equal depth, so the
    // latter draws on top: 1, 5 from the frame and 3, 5 from the children become 1, 3, 5 (frame),
    // 5 (child). The mask loop in render depends on this order.
    std::stable_sort(list.begin(), list.end(),
                     [](FlashInstance *a, FlashInstance *b) { return a->depth < b->depth; });
    return object;
}

// Children are updated before the clip's own input. The list is a snapshot, so an instance added
// while it is walked waits for a later pass, and a removed one is caught by its flag.
void FlashCharacterSprite::update(Vector<int> &path, FlashInstance *instance) {
    if (!canDescend(path, "update"))
        return;
    path.append(instance->getID());
    InstanceList list;
    if (FlashObjectSprite *object = getInstances(path, instance, list, false)) {
        // Scripts may remove the clip or its children while the pass walks them.
        FlashRef<FlashObject> held(object);
        Flash *movie = getMovie();
        for (FlashInstance *child : list) {
            if (child->removed)
                continue;
            // A frame's instance is shared by the clips showing that frame, so its parent is set
            // again before each call; otherwise it could still name the clip walked before this
            // one.
            child->parent = object->getSelf();
            if (FlashCharacter *character = movie->getCharacter(child->character))
                character->update(path, child);
        }
        object->updateInput(movie->getMouseObject().get() == object);
    }
    path.remove(path.size() - 1, 1);
}

// Moves the clip's own time, then its children, then calls updateFrame. The list is built only
// after updateTime, so the children walked are those it left in place.
void FlashCharacterSprite::advance(Vector<int> &path, FlashInstance *instance, float step) {
    if (!canDescend(path, "advance"))
        return;
    path.append(instance->getID());
    FlashRef<FlashObject> ref =
        instance->removed ? FlashRef<FlashObject>() : getMovie()->getPathObject(path, instance);
    if (ref && ref->getType() == FlashObject::TYPE_SPRITE) {
        static_cast<FlashObjectSprite *>(ref.get())->updateTime(step);
        InstanceList list;
        FlashObjectSprite *object = getInstances(path, instance, list, false);
        if (object == nullptr) {
            // The instance may have been removed during updateTime. This exit has to take the id
            // off as well, or the parent would carry on with a path one id too long.
            path.remove(path.size() - 1, 1);
            return;
        }
        Flash *movie = getMovie();
        for (FlashInstance *child : list) {
            if (child->removed)
                continue;
            child->parent = object->getSelf();
            if (FlashCharacter *character = movie->getCharacter(child->character))
                character->advance(path, child, step);
        }
        object->updateFrame();
    }
    path.remove(path.size() - 1, 1);
}

// The instance's matrix and colour are multiplied onto the movie's stacks for the children to
// inherit. A new exit inside the block would have to pop both and shorten the path.
void FlashCharacterSprite::render(Vector<int> &path, FlashInstance *instance) {
    if (!canDescend(path, "render"))
        return;
    path.append(instance->getID());
    InstanceList list;
    FlashObjectSprite *object = getInstances(path, instance, list, true);
    if (object && list.size()) {
        Flash *movie = getMovie();
        movie->pushMatrix();
        movie->mulMatrix(instance->matrix.getMat4());
        object->setGlobalTransform(movie->getMatrix());
        movie->pushColor();
        movie->mulColor(instance->cxform);

        // The pointer hits the first instance under it; a sprite drawn later takes it over.
        if (object->hasButtonHandlers() &&
            movie->getClipRect().inside(movie->getMouseX(), movie->getMouseY())) {
            int x, y;
            // Takes the pointer into this sprite's space, where the children's boxes lie. The clip
            // rect tested above is set to a mask's box while masked content renders, so content
            // outside that box doesn't catch the pointer.
            if (flashInversePoint(movie->getMatrix(), float(movie->getMouseX()),
                                  float(movie->getMouseY()), x, y)) {
                for (FlashInstance *child : list) {
                    FlashCharacter *character = movie->getCharacter(child->character);
                    if (character && character->hitTest(child, x, y)) {
                        movie->setMouseObject(object->getSelf());
                        break;
                    }
                }
            }
        }

        const FlashRect &scaling = grid;
        for (int i = 0; i < list.size(); i++) {
            FlashInstance *child = list[i];
            child->parent = object->getSelf();
            FlashCharacter *character = movie->getCharacter(child->character);
            if (character == nullptr)
                continue;
            if (child->clip_depth == 0) {
                character->render(path, child, scaling);
                continue;
            }
            // A mask: its shapes write the stencil, then the instances up to its clip depth
            // draw where it did (masks among them neither draw nor apply).
            flush();
            // The order matters: a flush before each change of stencil state keeps geometry
            // gathered under one state from being drawn under the next.
            beginMask();
            beginMaskWrite();
            character->render(path, child, scaling);
            flush();
            beginMaskTest();
            FlashRect saved = movie->getClipRect();
            FlashRect bounds;
            character->getBounds(bounds, child);
            bounds.transform(movie->getMatrix());
            movie->setClipRect(bounds);
            int clip_depth = child->clip_depth;
            // Advancing i here also moves the outer loop, so masked instances aren't drawn twice.
            // With depths 2, 3, 5 and 7 and a mask at 2 reaching to 5, this loop takes 3 and 5 and
            // leaves 7 to be drawn unmasked.
            while (i + 1 < list.size() && list[i + 1]->depth <= clip_depth) {
                FlashInstance *masked = list[++i];
                masked->parent = object->getSelf();
                FlashCharacter *content = movie->getCharacter(masked->character);
                if (content && masked->clip_depth == 0)
                    content->render(path, masked, scaling);
            }
            movie->setClipRect(saved);
            flush();
            endMask();
        }
        movie->popColor();
        movie->popMatrix();
    }
    path.remove(path.size() - 1, 1);
}

// A sprite is hit anywhere in its bounding box, not only on its shapes. The point is in the
// parent's space, as bounds applies the instance's matrix.
int FlashCharacterSprite::hitTest(FlashInstance *instance, int x, int y) {
    FlashRect rect;
    getBounds(rect, instance);
    return rect.inside(x, y);
}

void FlashCharacterSprite::getBounds(FlashRect &rect, FlashInstance *instance) {
    bounds(rect, instance, 0);
}

// The instances' bounds in the parent's space; the walk stops as deep as the passes do, and
// when the movie's walks of this frame visited as many sprites as the movie gives objects
// (sprites that place themselves more than once would otherwise make them grow without end).
void FlashCharacterSprite::bounds(FlashRect &rect, FlashInstance *instance, int depth) {
    rect = FlashRect();
    Flash *movie = getMovie();
    if (!movie->canDescend(depth, "getBounds") || !movie->canVisit("getBounds"))
        return;
    // There is no path here, so the clip is found through the instance: the object stored in it,
    // or else the one the movie gives for it.
    FlashRef<FlashObject> ref = instance->object ? instance->object : movie->getObject(instance);
    if (!ref || ref->getType() != FlashObject::TYPE_SPRITE)
        return;
    FlashObjectSprite *object = static_cast<FlashObjectSprite *>(ref.get());
    // Filled without getInstances: hidden instances count towards the box, and a union needs no
    // depth order.
    InstanceList list;
    if (frames.size()) {
        int current = std::clamp(object->getCurrentFrame(), 0, frames.size() - 1);
        for (auto &node : frames[current]->getInstances())
            list.append(node.data);
    }
    for (FlashInstance *child : object->getChildren())
        list.append(child);
    for (FlashInstance *child : list) {
        FlashCharacter *character = movie->getCharacter(child->character);
        if (character == nullptr)
            continue;
        FlashRect child_bounds;
        // Nested sprites go through bounds, not getBounds, which would restart at depth 0 and keep
        // a sprite containing itself from reaching the depth limit.
        if (character->getType() == TYPE_SPRITE)
            static_cast<FlashCharacterSprite *>(character)->bounds(child_bounds, child, depth + 1);
        else
            character->getBounds(child_bounds, child);
        rect.unite(child_bounds);
    }
    // The union is in this sprite's space and one transform takes it to the parent's: 0 to 10
    // under an instance shifted by 100 becomes 100 to 110.
    rect.transform(instance->matrix.getMat4());
}

// The frames are cloned one by one because each sprite deletes its own; the class function is
// shared by reference.
FlashCharacter *FlashCharacterSprite::clone(int new_id) {
    FlashCharacterSprite *sprite = new FlashCharacterSprite(getMovie(), new_id);
    sprite->grid = grid;
    for (FlashFrame *frame : frames)
        sprite->frames.append(frame->clone());
    sprite->klass = klass;
    return sprite;
}
