/* FlashAction and FlashActionList: ActionScript code as the player holds it, one record per
 * SWF action, in file order.
 *
 * A record is its code, its size in the file and the fields of its payload decoded into
 * values (ints, strings, and for Push every typed value). Sizes are what branches and function
 * bodies count: 1 for a code below 0x80, else the declared payload length plus 3.
 *
 * A list is the records of a DoAction tag, of a button condition, of a clip event or of a
 * function body, with what the interpreter keeps beside them: the defining record of a
 * function (its header), the clip object whose context defined the function, the constant pool
 * and the registers. Lists are shared through FlashRef and freed with the last reference.
 *
 * Rules of use:
 * - parseAction reads the fields its code has, never beyond the payload's declared end, and
 *   leaves the reader at that end, so that records and branch sizes agree however a payload is
 *   padded. A field that would cross the end stops the decoding (Push and ConstantPool keep the
 *   values read before it). Unknown codes keep their size and no arguments; Try is skipped.
 * - A list reads records until the End record (kept as its last record) or the end of the
 *   tag that holds it.
 * - Copying a record copies its arguments.
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashRef.h"
#include "flash/FlashVariable.h"

class FlashContext;
class FlashObject;
class FlashParser;

class FlashAction {
public:
    // The codes whose payloads are decoded.
    enum {
        END = 0x00,
        GOTO_FRAME = 0x81,
        GET_URL = 0x83,
        STORE_REGISTER = 0x87,
        CONSTANT_POOL = 0x88,
        WAIT_FOR_FRAME = 0x8a,
        SET_TARGET = 0x8b,
        GOTO_LABEL = 0x8c,
        WAIT_FOR_FRAME2 = 0x8d,
        DEFINE_FUNCTION2 = 0x8e,
        TRY = 0x8f,
        WITH = 0x94,
        PUSH = 0x96,
        JUMP = 0x99,
        GET_URL2 = 0x9a,
        DEFINE_FUNCTION = 0x9b,
        IF = 0x9d,
        CALL = 0x9e,
        GOTO_FRAME2 = 0x9f,
    };

    // Push value types.
    enum {
        PUSH_STRING = 0,
        PUSH_FLOAT,
        PUSH_NULL,
        PUSH_UNDEFINED,
        PUSH_REGISTER,
        PUSH_BOOL,
        PUSH_DOUBLE,
        PUSH_INT,
        PUSH_CONSTANT8,
        PUSH_CONSTANT16,
    };

    FlashAction() = default;
    FlashAction(const FlashAction &other);
    FlashAction(FlashAction &&other) noexcept;
    ~FlashAction();
    FlashAction &operator=(const FlashAction &other);
    FlashAction &operator=(FlashAction &&other) noexcept;

    // Reads one record at the reader's position; always 1.
    int parseAction(FlashParser &parser);

    int getSize() const { return size; }
    int getCode() const { return code; }
    int getNumArguments() const { return arguments ? arguments->size() : 0; }
    // Argument num; an undefined value past the last one.
    const FlashVariable &getArgument(int num) const {
        if (arguments == nullptr || num < 0 || num >= arguments->size())
            return undefinedArgument();
        return (*arguments)[num];
    }

private:
    static const FlashVariable &undefinedArgument();
    void addArgument(const FlashVariable &value);
    void parsePush(FlashParser &parser);

    // Sizes are ints: a payload of up to 65535 bytes plus the 3 header bytes does not fit the
    // 16 bits of the length field.
    int size = 1;
    int code = 0;
    Vector<FlashVariable> *arguments = nullptr;
};

class FlashActionList {
public:
    FlashActionList() = default;
    // The records from the reader's position up to the End record or the tag's end.
    explicit FlashActionList(FlashParser &parser);
    ~FlashActionList();
    FlashActionList(const FlashActionList &) = delete;
    FlashActionList &operator=(const FlashActionList &) = delete;

    // The defining record of a function; a default record for any other list.
    FlashAction &getHeader() { return header; }
    const FlashAction &getHeader() const { return header; }
    void setHeader(const FlashAction &action) { header = action; }

    // A function's context is the one of the clip that defined it, reached through the clip
    // object the list holds, so that a clip removed or cleared since leaves none (null).
    FlashContext *getContext() const;
    const FlashRef<FlashObject> &getOwner() const { return owner; }
    void setOwner(const FlashRef<FlashObject> &object);

    Vector<FlashVariable> &getPool() { return pool; }
    Vector<FlashVariable> &getRegisters() { return registers; }

    int getNumRecords() const { return records.size(); }
    const FlashAction &getRecord(int num) const { return records[num]; }
    Vector<FlashAction> &getRecords() { return records; }

private:
    FlashAction header;
    FlashRef<FlashObject> owner;
    Vector<FlashVariable> pool;
    Vector<FlashVariable> registers;
    Vector<FlashAction> records;
};
