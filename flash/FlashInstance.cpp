/*
 * Reads the event handlers of a placed sprite and manages the copying, identity and teardown of
 * display-list instances. The handlers that parse collects belong to one instance, and copying the
 * instance clones the record table. The id stays -1 until updateID runs, and a later change of
 * name, character or depth needs another call.
 */
#include "flash/FlashInstance.h"

#include "corelib/CRC32.h"
#include "flash/FlashAction.h"
#include "flash/FlashObject.h"

int FlashClipActions::parse(FlashParser &parser, int version) {
    parser.readU16();
    flags[0] = parser.readU8();
    flags[1] = parser.readU8();
    if (version > 5)
        parser.readU16();
    records.clear();
    while (!parser.isTagEnd() && !parser.isFailed()) {
        int first = parser.readU8();
        int second = parser.readU8();
        int third = 0, fourth = 0;
        if (version > 5) {
            third = parser.readU8();
            fourth = parser.readU8();
        }
        // All-zero flags end the list. Up to version 5 only two flag bytes are read, so third and
        // fourth stay 0 and pass.
        if (first == 0 && second == 0 && third == 0 && fourth == 0)
            break;
        // The length is read but not used: the next record starts where the action list stopped
        // reading.
        parser.readU32();
        // The key-press event carries its key code.
        if (third & 0x02)
            parser.readU8();
        FlashClipAction record;
        record.flags[0] = first;
        record.flags[1] = second;
        record.actions = FlashRef<FlashActionList>(new FlashActionList(parser));
        records.append(record);
    }
    return !parser.isFailed();
}

FlashInstance::FlashInstance(int depth, int character)
    : depth(static_cast<unsigned short>(depth)), character(static_cast<unsigned short>(character)) {}

FlashInstance::FlashInstance(const FlashInstance &other)
    : depth(other.depth), character(other.character), name(other.name), object(other.object),
      parent(other.parent), blend_mode(other.blend_mode), visible(other.visible),
      ratio(other.ratio), clip_depth(other.clip_depth), matrix(other.matrix),
      cxform(other.cxform), id(other.id) {
    if (other.clip_actions)
        clip_actions = std::make_unique<FlashClipActions>(*other.clip_actions);
}

FlashInstance::~FlashInstance() {
    // The object may script a copy of this instance in another frame by now.
    if (object && object->getInstance() == this)
        object->attachInstance(nullptr);
}

void FlashInstance::updateID() {
    // Name "a", character 5 and depth 2 give the text "na:c5:d2".
    StringStack<256> text = String::format("n%s:c%d:d%d", name.get(), character, depth);
    id = static_cast<int>(CRC32::calc(text.get(), text.size()));
}
