/*
 * Turns the bytes of action records into FlashAction values and collects them into a
 * FlashActionList. The list appends an empty record and lets parseAction fill it in place, until
 * an END code, the tag's end or a failure stops the loop. parseAction narrows the reader to the
 * declared payload, picks the fields by code, then restores the outer limit and moves to the
 * payload's end, so a badly filled payload does not shift the records after it. The arguments
 * vector is made on the first value and owned by its record.
 */
#include "flash/FlashAction.h"

#include "corelib/Log.h"
#include "flash/FlashObject.h"
#include "flash/FlashParser.h"

#include <utility>

FlashAction::FlashAction(const FlashAction &other) : size(other.size), code(other.code) {
    if (other.arguments)
        arguments = new Vector<FlashVariable>(*other.arguments);
}

FlashAction::FlashAction(FlashAction &&other) noexcept
    : size(other.size), code(other.code), arguments(std::exchange(other.arguments, nullptr)) {}

FlashAction::~FlashAction() {
    delete arguments;
}

FlashAction &FlashAction::operator=(const FlashAction &other) {
    if (this != &other) {
        // The copy is made before this record changes, so an allocation that throws leaves it as
        // it was.
        FlashAction copy(other);
        *this = std::move(copy);
    }
    return *this;
}

FlashAction &FlashAction::operator=(FlashAction &&other) noexcept {
    if (this != &other) {
        size = other.size;
        code = other.code;
        // The old arguments pass to the other record, whose destructor or next parse frees them.
        std::swap(arguments, other.arguments);
    }
    return *this;
}

const FlashVariable &FlashAction::undefinedArgument() {
    // One shared object for out-of-range reads, so getArgument can return a reference that stays
    // valid.
    static const FlashVariable undefined;
    return undefined;
}

void FlashAction::addArgument(const FlashVariable &value) {
    if (arguments == nullptr)
        arguments = new Vector<FlashVariable>();
    arguments->append(value);
}

int FlashAction::parseAction(FlashParser &parser) {
    // Parsing into a used record starts afresh; otherwise the new values would follow the old
    // ones.
    delete std::exchange(arguments, nullptr);
    size = 1;
    code = parser.readU8();
    if (code < 0x80)
        return 1;
    int payload = parser.readU16();
    size = payload + 3;
    // A failed header returns with the failure still set, which ends the list's loop; failures
    // inside the payload are cleared further down.
    if (parser.isFailed())
        return 1;
    int end = parser.getOffset() + payload;

    // The fields are read inside the payload: one that would cross its end stops the decoding
    // there, without failing the tag that holds the record.
    int limit = parser.setLimit(end);
    String text;
    auto addInt = [&](int value) {
        // The value was read before the call, so this test covers that read and drops a value that
        // could not be read whole.
        if (!parser.isFailed())
            addArgument(FlashVariable(value));
    };
    auto addString = [&] {
        parser.readString(text);
        if (!parser.isFailed())
            addArgument(FlashVariable(text));
    };
    switch (code) {
    case GOTO_FRAME:
        addInt(parser.readU16());
        break;
    case GET_URL:
        addString();
        addString();
        break;
    case STORE_REGISTER:
    case WAIT_FOR_FRAME2:
    case GET_URL2:
        addInt(parser.readU8());
        break;
    case CONSTANT_POOL: {
        int count = parser.readU16();
        // Argument 0 is the declared count and may exceed the strings kept: a count of 3 with room
        // for two strings gives 3 arguments, not 4. Loops over the pool must go by
        // getNumArguments.
        addInt(count);
        for (int i = 0; i < count && !parser.isFailed(); i++)
            addString();
        break;
    }
    case WAIT_FOR_FRAME:
        addInt(parser.readU16());
        addInt(parser.readU8());
        break;
    case SET_TARGET:
    case GOTO_LABEL:
        addString();
        break;
    case DEFINE_FUNCTION2: {
        addString();
        int count = parser.readU16();
        addInt(count);
        addInt(parser.readU8());
        addInt(parser.readU8());
        addInt(parser.readU8());
        // Each parameter adds two arguments after the five fixed ones. With a count of 2 they are
        // arguments 5 to 8, and the closing 16-bit value is argument 9.
        for (int i = 0; i < count && !parser.isFailed(); i++) {
            addInt(parser.readU8());
            addString();
        }
        addInt(parser.readU16());
        break;
    }
    case TRY:
        break;
    case WITH:
        addInt(parser.readU16());
        break;
    case PUSH:
        parsePush(parser);
        break;
    case JUMP:
    case IF:
        addInt(parser.readS16());
        break;
    case DEFINE_FUNCTION: {
        addString();
        int count = parser.readU16();
        addInt(count);
        // One argument for each parameter here: with a count of 2 they are arguments 2 and 3, and
        // the closing value is argument 4.
        for (int i = 0; i < count && !parser.isFailed(); i++)
            addString();
        addInt(parser.readU16());
        break;
    }
    case CALL:
        break;
    case GOTO_FRAME2: {
        int flags = parser.readU8();
        addInt(flags);
        // The second value exists only when this bit is set: flags 0x03 give two arguments, flags
        // 0x01 give one.
        if (flags & 0x02)
            addInt(parser.readU16());
        break;
    }
    default:
        Log::message("FlashAction::parseAction(): unknown action: 0x%02x %d\n", code, payload);
        break;
    }
    parser.restoreLimit(limit);
    // Clearing must come before the check below, or it would wipe out the failure raised there. A
    // payload ending at 120 under an outer limit of 100 fails the tag.
    parser.clearFailed();
    // A record that declares more bytes than the data holds fails the tag that holds it.
    if (end > limit)
        parser.fail();
    else
        parser.setOffset(end);
    return 1;
}

void FlashAction::parsePush(FlashParser &parser) {
    String text;
    // Push has no count of values: it reads type and value pairs until the limit that parseAction
    // set for the payload.
    while (parser.getOffset() < parser.getLimit() && !parser.isFailed()) {
        int type = parser.readU8();
        FlashVariable value;
        switch (type) {
        case PUSH_STRING:
            parser.readString(text);
            value = FlashVariable(text);
            break;
        case PUSH_FLOAT:
            value = FlashVariable(parser.readFloat());
            break;
        case PUSH_NULL:
            value = FlashVariable::makeNull();
            break;
        // The default FlashVariable made above is already the undefined value.
        case PUSH_UNDEFINED:
            break;
        case PUSH_REGISTER:
            // Registers and constants are kept as numbers, since no register or pool is at hand
            // while parsing.
            value = FlashVariable::makeRegister(parser.readU8());
            break;
        case PUSH_BOOL:
            value.setBool(parser.readU8());
            break;
        case PUSH_DOUBLE:
            value = FlashVariable(parser.readDouble());
            break;
        case PUSH_INT:
            // The cast keeps the bit pattern, so 0xffffffff becomes -1.
            value = FlashVariable(static_cast<int>(parser.readU32()));
            break;
        case PUSH_CONSTANT8:
            value = FlashVariable::makeConstant(parser.readU8());
            break;
        case PUSH_CONSTANT16:
            value = FlashVariable::makeConstant(parser.readU16());
            break;
        default:
            Log::error("FlashAction::parseAction(): unknown variable type %d\n", type);
            break;
        }
        if (!parser.isFailed())
            addArgument(value);
    }
}

FlashActionList::FlashActionList(FlashParser &parser) {
    while (!parser.isTagEnd() && !parser.isFailed()) {
        records.append(FlashAction());
        // The reference points into the vector and is good only until the next append, so it is
        // taken anew for each record.
        FlashAction &action = *records.last();
        action.parseAction(parser);
        if (action.getCode() == FlashAction::END)
            break;
    }
}

FlashActionList::~FlashActionList() = default;

FlashContext *FlashActionList::getContext() const {
    return owner ? owner->getContext() : nullptr;
}

void FlashActionList::setOwner(const FlashRef<FlashObject> &object) {
    owner = object;
}
