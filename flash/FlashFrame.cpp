/*
 * Turns display-list tags into instances that the frame owns, held in a map by depth. A new
 * placement adds an instance, a move changes the one at its depth and a removal deletes it, always
 * in this frame's own copies. Both newer place tags share parsePlace() for their common fields,
 * then read their own trailing ones. Fields must be taken in file order even when their value is
 * dropped, because the next one starts where the last ended. Run-time depth swaps work on the same
 * map and keep each instance's depth field equal to its key.
 */
#include "flash/FlashFrame.h"

#include "corelib/Log.h"
#include "flash/Flash.h"
#include "flash/FlashAction.h"
#include "flash/FlashInstance.h"
#include "flash/FlashObject.h"
#include "flash/FlashParser.h"

namespace {

// PlaceObject2 flags, also the first byte of PlaceObject3's.
constexpr int PLACE_MOVE = 0x01;
constexpr int PLACE_CHARACTER = 0x02;
constexpr int PLACE_MATRIX = 0x04;
constexpr int PLACE_CXFORM = 0x08;
constexpr int PLACE_RATIO = 0x10;
constexpr int PLACE_NAME = 0x20;
constexpr int PLACE_CLIP_DEPTH = 0x40;
constexpr int PLACE_CLIP_ACTIONS = 0x80;

// PlaceObject3's second flag byte.
constexpr int PLACE3_FILTERS = 0x01;
constexpr int PLACE3_BLEND_MODE = 0x02;
constexpr int PLACE3_CACHE_AS_BITMAP = 0x04;
constexpr int PLACE3_CLASS_NAME = 0x08;
constexpr int PLACE3_IMAGE = 0x10;

} // namespace

FlashFrame::FlashFrame(Flash *movie) : movie(movie) {}

FlashFrame::FlashFrame(Flash *movie, const FlashFrame &previous) : movie(movie) {
    copyInstances(previous);
}

FlashFrame::~FlashFrame() {
    for (auto &node : instances) {
        FlashInstance *instance = node.data;
        if (instance->object) {
            // This extra reference keeps the object alive through both calls, even if the registry
            // gives up its own.
            FlashRef<FlashObject> object = instance->object;
            movie->removeObject(object.get());
            object->clear();
        }
        delete instance;
    }
}

FlashFrame *FlashFrame::clone() const {
    FlashFrame *frame = new FlashFrame(movie);
    frame->label = label;
    frame->actions = actions;
    frame->copyInstances(*this);
    return frame;
}

// Each instance is duplicated rather than shared, so later tags can change or delete it without
// touching the other frame. Forty instances carried through a hundred frames thus make four
// thousand. The list must be empty beforehand, as both callers ensure.
void FlashFrame::copyInstances(const FlashFrame &other) {
    for (auto &node : other.instances)
        instances.append(node.key)->data = new FlashInstance(*node.data);
}

FlashInstance *FlashFrame::getInstance(int depth) const {
    auto *node = instances.find(depth);
    return node ? node->data : nullptr;
}

int FlashFrame::swapInstance(FlashInstance *instance, int depth) {
    int old_depth = instance->depth;
    auto *node = instances.find(old_depth);
    // The depth field alone is not enough: the node found there must hold this very instance, not
    // one of another frame at the same depth.
    if (node == nullptr || node->data != instance)
        return 0;
    if (old_depth == depth)
        return 1;
    // The old key is freed first, so the displaced instance can be appended under it. Moving from
    // depth 3 to an occupied 7 leaves the mover at 7 and the other at 3; if 7 is empty, 3 becomes
    // empty.
    instances.release(instances.remove(old_depth));
    if (auto *other = instances.find(depth)) {
        FlashInstance *moved = other->data;
        other->data = instance;
        moved->depth = static_cast<unsigned short>(old_depth);
        instances.append(old_depth)->data = moved;
    } else {
        instances.append(depth)->data = instance;
    }
    // The field is 16 bits wide, so depth must be within 0..65535 to match the map key.
    instance->depth = static_cast<unsigned short>(depth);
    return 1;
}

// Taking the node out of the map frees neither it nor the instance, so both are released here. An
// empty depth is ignored.
void FlashFrame::removeInstance(int depth) {
    auto *node = instances.remove(depth);
    if (node) {
        delete node->data;
        instances.release(node);
    }
}

int FlashFrame::parseFrameLabel(FlashParser &parser, int length) {
    int start = parser.getOffset();
    parser.readString(label);
    // The named-anchor flag.
    if (parser.getOffset() - start < length)
        parser.readU8();
    return !parser.isFailed();
}

// A frame can have several DoAction tags; their lists are kept in file order.
int FlashFrame::parseDoAction(FlashParser &parser) {
    actions.append(FlashRef<FlashActionList>(new FlashActionList(parser)));
    return !parser.isFailed();
}

int FlashFrame::parsePlaceObject(FlashParser &parser, int length) {
    int start = parser.getOffset();
    int character = parser.readU16();
    int depth = parser.readU16();
    if (parser.isFailed())
        return 0;
    if (getInstance(depth)) {
        Log::error("FlashFrame::parsePlaceObject(): instance is already defined\n");
        return 0;
    }
    FlashInstance *instance = new FlashInstance(depth, character);
    instances.append(depth)->data = instance;
    instance->updateID();
    instance->matrix = FlashMatrix(parser);
    // This tag has no flag for the colour transform: bytes left in the tag mean that one follows.
    // It has three components here, against four in the newer tags.
    if (parser.getOffset() - start < length)
        instance->cxform = FlashCXForm(parser, 3);
    // Only new placements are counted, not moves or the copies in later frames. A refusal fails
    // the load; the instance is in the map by then, so the frame's destructor frees it.
    return !parser.isFailed() && movie->addInstances(1);
}

// The move and character bits choose the case. 0x06 (character, matrix) places a new instance,
// 0x05 (move, matrix) changes only the matrix, 0x07 also swaps the character, and neither bit is
// an error. A field whose flag is clear takes no bytes and keeps its value, which for a move is
// the one copied from the previous frame.
int FlashFrame::parsePlace(FlashParser &parser, int flags, int depth, const char *function) {
    FlashInstance *instance = getInstance(depth);
    if (flags & PLACE_MOVE) {
        if (instance == nullptr) {
            Log::error("FlashFrame::%s(): can't find instance\n", function);
            return 0;
        }
        if (flags & PLACE_CHARACTER)
            instance->character = parser.readU16();
    } else {
        if (!(flags & PLACE_CHARACTER)) {
            Log::error("FlashFrame::%s(): unknown instance\n", function);
            return 0;
        }
        if (instance) {
            Log::error("FlashFrame::%s(): instance is already defined\n", function);
            return 0;
        }
        instance = new FlashInstance(depth, parser.readU16());
        instances.append(depth)->data = instance;
        if (!movie->addInstances(1))
            return 0;
    }
    if (flags & PLACE_MATRIX)
        instance->matrix = FlashMatrix(parser);
    if (flags & PLACE_CXFORM)
        instance->cxform = FlashCXForm(parser, 4);
    if (flags & PLACE_RATIO)
        instance->ratio = parser.readU16();
    if (flags & PLACE_NAME)
        parser.readString(instance->name);
    if (flags & PLACE_CLIP_DEPTH)
        instance->clip_depth = parser.readU16();
    return !parser.isFailed();
}

int FlashFrame::parsePlaceObject2(FlashParser &parser) {
    int flags = parser.readU8();
    int depth = parser.readU16();
    if (parser.isFailed() || !parsePlace(parser, flags, depth, "parsePlaceObject2"))
        return 0;
    // Not null: parsePlace() succeeds only with an instance at this depth.
    FlashInstance *instance = getInstance(depth);
    if (flags & PLACE_CLIP_ACTIONS) {
        instance->clip_actions = std::make_unique<FlashClipActions>();
        instance->clip_actions->parse(parser, movie->getVersion());
    }
    instance->updateID();
    return !parser.isFailed();
}

int FlashFrame::parsePlaceObject3(FlashParser &parser) {
    int flags = parser.readU8();
    int flags2 = parser.readU8();
    int depth = parser.readU16();
    // The class name stands before the character number, so it has to be read although it is not
    // kept. The image flag brings a name only together with a character: 0x10 here with 0x02 in
    // the first byte.
    if ((flags2 & PLACE3_CLASS_NAME) || ((flags2 & PLACE3_IMAGE) && (flags & PLACE_CHARACTER))) {
        String class_name;
        parser.readString(class_name);
    }
    if (parser.isFailed() || !parsePlace(parser, flags, depth, "parsePlaceObject3"))
        return 0;
    FlashInstance *instance = getInstance(depth);
    // The filters are not kept; parsing them moves the reader on to the blend mode behind them.
    if (flags2 & PLACE3_FILTERS)
        FlashFilterList filters(parser);
    if (flags2 & PLACE3_BLEND_MODE)
        instance->blend_mode = parser.readU8();
    if (flags2 & PLACE3_CACHE_AS_BITMAP)
        parser.readU8();
    if (flags & PLACE_CLIP_ACTIONS) {
        instance->clip_actions = std::make_unique<FlashClipActions>();
        instance->clip_actions->parse(parser, movie->getVersion());
    }
    instance->updateID();
    return !parser.isFailed();
}

int FlashFrame::parseRemoveObject(FlashParser &parser) {
    int character = parser.readU16();
    int depth = parser.readU16();
    if (parser.isFailed())
        return 0;
    FlashInstance *instance = getInstance(depth);
    if (instance == nullptr) {
        Log::error("FlashFrame::parseRemoveObject(): can't find instance\n");
        return 0;
    }
    // This older tag names the character as well as the depth, and both must agree: removing
    // character 5 from a depth that holds 8 fails the load.
    if (instance->character != character) {
        Log::error("FlashFrame::parseRemoveObject(): bad character\n");
        return 0;
    }
    removeInstance(depth);
    return 1;
}

int FlashFrame::parseRemoveObject2(FlashParser &parser) {
    int depth = parser.readU16();
    if (parser.isFailed())
        return 0;
    if (getInstance(depth) == nullptr) {
        Log::error("FlashFrame::parseRemoveObject2(): can't find instance\n");
        return 0;
    }
    removeInstance(depth);
    return 1;
}
