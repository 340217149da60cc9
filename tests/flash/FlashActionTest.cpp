// Action records and lists: every decoded code and Push type, the sizes branches count, payloads
// whose fields end early or run past their end, unknown codes and types, lists that end with or
// without End, and copies of records.

#include "flash/FlashAction.h"
#include "flash/FlashParser.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A value as "kind:text" ("int:3", "string:a", "constant:300").
std::string shown(const FlashVariable &v) {
    std::ostringstream out;
    out << v.getTypeName() << ':';
    switch (v.getType()) {
    case FlashVariable::TYPE_STRING:
        out << v.getString();
        break;
    case FlashVariable::TYPE_FLOAT:
        out << v.getFloat();
        break;
    case FlashVariable::TYPE_DOUBLE:
        out.precision(17);
        out << v.getDouble();
        break;
    case FlashVariable::TYPE_NULL:
    case FlashVariable::TYPE_UNDEFINED:
        break;
    default:
        out << v.getInt();
        break;
    }
    return out.str();
}

// A record as "code size: arguments...".
std::string shown(const FlashAction &a) {
    std::ostringstream out;
    out << std::hex << a.getCode() << std::dec << ' ' << a.getSize() << ':';
    for (int i = 0; i < a.getNumArguments(); i++)
        out << ' ' << shown(a.getArgument(i));
    return out.str();
}

class FlashActionTest : public testing::Test {
protected:
    static void SetUpTestSuite() { folder = new SwfFolder("flash_action"); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // The records of the bytes that a Python expression over the writer gives (the movie data
    // is the list itself), as shown() texts; the reader's offset after the list in `consumed`.
    std::vector<std::string> records(const std::string &expression, int *consumed = nullptr) {
        folder->python("data = " + expression +
                       "\nopen('list.swf', 'wb').write(b'FWS\\x08' + w.u32(8 + len(data)) + data)\n");
        FlashParser parser;
        EXPECT_TRUE(parser.load(folder->path("list.swf").c_str()));
        FlashActionList list(parser);
        if (consumed)
            *consumed = parser.getOffset();
        std::vector<std::string> out;
        for (int i = 0; i < list.getNumRecords(); i++)
            out.push_back(shown(list.getRecord(i)));
        return out;
    }

    static SwfFolder *folder;
    LogRecorder log;
};

SwfFolder *FlashActionTest::folder = nullptr;

using Records = std::vector<std::string>;

TEST_F(FlashActionTest, EveryDecodedCodeGivesItsArguments) {
    struct Case {
        const char *actions; // calls on w.Actions()
        Records expected;
    };
    const Case cases[] = {
        {"op('Play')", {"6 1:", "0 1:"}},
        {"push()", {"96 3:", "0 1:"}},
        {"goto_frame(513)", {"81 5: int:513", "0 1:"}},
        {"get_url('http://a', '_blank')", {"83 19: string:http://a string:_blank", "0 1:"}},
        {"store_register(3)", {"87 4: int:3", "0 1:"}},
        {"constant_pool(['a', 'bc'])", {"88 10: int:2 string:a string:bc", "0 1:"}},
        {"wait_for_frame(7, 2)", {"8a 6: int:7 int:2", "0 1:"}},
        {"set_target('/x')", {"8b 6: string:/x", "0 1:"}},
        {"goto_label('start')", {"8c 9: string:start", "0 1:"}},
        {"wait_for_frame2(4)", {"8d 4: int:4", "0 1:"}},
        {"with_block(12)", {"94 5: int:12", "0 1:"}},
        {"jump(-6)", {"99 5: int:-6", "0 1:"}},
        {"if_(300)", {"9d 5: int:300", "0 1:"}},
        {"get_url2(0x42)", {"9a 4: int:66", "0 1:"}},
        {"raw(0x9e)", {"9e 3:", "0 1:"}},
        {"goto_frame2(True, 9)", {"9f 6: int:3 int:9", "0 1:"}},
        {"goto_frame2(True)", {"9f 4: int:1", "0 1:"}},
        // A function's body follows its defining record, which counts its size.
        {"define_function('f', ['a', 'b'], w.Actions().op('Return'))",
         {"9b 13: string:f int:2 string:a string:b int:1", "3e 1:", "0 1:"}},
        {"define_function2('g', [(1, 'x'), (0, 'y')], w.Actions().push(1).op('Return'), "
         "registers=3, flags=0x95, flags2=1)",
         {"8e 18: string:g int:2 int:3 int:149 int:1 int:1 string:x int:0 string:y int:9",
          "96 8: int:1", "3e 1:", "0 1:"}},
        {"raw(0x8f, b'\\x00' * 9)", {"8f 12:", "0 1:"}},
        {"push('s', w.Float(1.5), None, w.UNDEFINED, w.Register(2), True, -2.25, -7, "
         "w.Constant(1), w.Constant(300), w.Constant(4, wide=True))",
         {"96 39: string:s float:1.5 null: undefined: register:2 bool:1 double:-2.25 int:-7 "
          "constant:1 constant:300 constant:4",
          "0 1:"}},
    };
    for (const Case &c : cases) {
        log.clear();
        EXPECT_EQ(records(std::string("w.Actions().") + c.actions + ".bytes()"), c.expected)
            << c.actions;
        EXPECT_EQ(log.errors + log.messages, "") << c.actions;
    }
}

TEST_F(FlashActionTest, PushValuesInTheirOwnEncoding) {
    // A bool keeps the byte it was given; a double's high word comes first; an unknown type is
    // an undefined value and the next byte is read as the next type.
    EXPECT_EQ(records("w.action_record(0x96, b'\\x05\\x07')"), Records({"96 5: bool:7"}));
    EXPECT_EQ(records("w.action_record(0x96, b'\\x06\\x00\\x00\\xf0\\x3f\\x00\\x00\\x00\\x00')"),
              Records({"96 12: double:1"}));
    // The same eight bytes as one little-endian double read in the format's word order.
    EXPECT_EQ(records("w.action_record(0x96, b'\\x06' + w.struct.pack('<d', 1.0))"),
              Records({"96 12: double:5.2998088236266445e-315"}));
    log.clear();
    EXPECT_EQ(records("w.action_record(0x96, b'\\x0b\\x07\\x05\\x00\\x00\\x00')"),
              Records({"96 9: undefined: int:5"}));
    EXPECT_EQ(log.errors, "FlashAction::parseAction(): unknown variable type 11\n");
}

TEST_F(FlashActionTest, UnknownCodesKeepTheirSize) {
    int consumed = 0;
    EXPECT_EQ(records("w.action_record(0x85, b'abcd') + w.u8(7) + w.u8(0)", &consumed),
              Records({"85 7:", "7 1:", "0 1:"}));
    EXPECT_EQ(consumed, 9);
    EXPECT_EQ(log.messages, "FlashAction::parseAction(): unknown action: 0x85 4\n");
    EXPECT_EQ(log.errors, "");
}

// A payload's fields may end before its declared end: the next record starts at that end, so
// that the list agrees with the sizes branches count. A field that would cross the end stops
// the decoding of its record (Push and ConstantPool keep what they read).
TEST_F(FlashActionTest, RecordsStartWhereTheirPayloadsEnd) {
    struct Case {
        const char *bytes;
        Records expected;
        int consumed;
    };
    const Case cases[] = {
        // GotoFrame padded to 4 bytes; then Play and End.
        {"w.action_record(0x81, b'\\x02\\x00\\x06\\x06') + b'\\x06\\x00'",
         {"81 7: int:2", "6 1:", "0 1:"}, 9},
        // A Push whose second string crosses its payload's end keeps the first.
        {"w.action_record(0x96, b'\\x00a\\x00\\x00bcd', 5) + b'\\x00'",
         {"96 8: string:a", "63 1:", "64 1:", "0 1:"}, 11},
        // A ConstantPool of three declared strings holding two.
        {"w.action_record(0x88, w.u16(3) + b'x\\x00y\\x00') + b'\\x00'",
         {"88 9: int:3 string:x string:y", "0 1:"}, 10},
        // GetURL of one string: the second field crosses the end.
        {"w.action_record(0x83, b'u\\x00') + b'\\x07\\x00'",
         {"83 5: string:u", "7 1:", "0 1:"}, 7},
        // A Push of an int cut by its payload: nothing but the record.
        {"w.action_record(0x96, b'\\x07\\x01\\x02', 3) + b'\\x00'", {"96 6:", "0 1:"}, 7},
        // DefineFunction whose parameter count runs past its payload.
        {"w.action_record(0x9b, b'f\\x00\\x05\\x00p\\x00') + b'\\x00'",
         {"9b 9: string:f int:5 string:p", "0 1:"}, 10},
        // A zero-length payload of a code that has fields.
        {"w.action_record(0x99, b'') + b'\\x00'", {"99 3:", "0 1:"}, 4},
    };
    for (const Case &c : cases) {
        int consumed = 0;
        EXPECT_EQ(records(c.bytes, &consumed), c.expected) << c.bytes;
        EXPECT_EQ(consumed, c.consumed) << c.bytes;
    }
}

TEST_F(FlashActionTest, ListsEndWithEndOrWithTheirData) {
    int consumed = 0;
    // The End record is kept and ends the list; what follows is not read.
    EXPECT_EQ(records("w.Actions().op('Stop').bytes() + b'\\x06\\x06'", &consumed),
              Records({"7 1:", "0 1:"}));
    EXPECT_EQ(consumed, 2);
    // Without End the list holds every record read.
    EXPECT_EQ(records("w.Actions().op('Stop', 'Play').bytes(end=False)"),
              Records({"7 1:", "6 1:"}));
    EXPECT_EQ(records("b''"), Records());
    // A record declaring more bytes than the data holds ends the list and fails its tag.
    FlashParser parser;
    ASSERT_TRUE(parser.load(folder->writeData("cut.swf", {0x06, 0x96, 0x09, 0x00, 0x07}).c_str()));
    FlashActionList list(parser);
    EXPECT_EQ(list.getNumRecords(), 2);
    EXPECT_EQ(shown(list.getRecord(1)), "96 12:");
    EXPECT_TRUE(parser.isFailed());
    EXPECT_TRUE(parser.isEnd());
    // The list stops at the end of its tag.
    ASSERT_TRUE(parser.load(folder->writeData("tag.swf", {0x06, 0x07, 0x06, 0x00}).c_str()));
    parser.setTagEnd(2);
    FlashActionList tagged(parser);
    EXPECT_EQ(tagged.getNumRecords(), 2);
    EXPECT_EQ(parser.getOffset(), 2);
}

TEST_F(FlashActionTest, CopiesOwnTheirArguments) {
    FlashParser parser;
    ASSERT_TRUE(parser.load(
        folder->writeData("copy.swf", {0x96, 0x04, 0x00, 0x00, 'a', 'b', 0x00}).c_str()));
    FlashAction copy;
    {
        FlashAction original;
        original.parseAction(parser);
        copy = original;
        FlashAction moved(std::move(original));
        EXPECT_EQ(shown(moved), "96 7: string:ab");
        FlashAction assigned;
        assigned = copy;
        assigned = assigned;
        EXPECT_EQ(shown(assigned), "96 7: string:ab");
    }
    EXPECT_EQ(shown(copy), "96 7: string:ab");
    EXPECT_EQ(shown(copy.getArgument(5)), "undefined:");
    EXPECT_EQ(shown(FlashAction()), "0 1:");
}

} // namespace
