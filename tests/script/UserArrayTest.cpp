// Script arrays outside the compiler: the saved form against Python's struct, a restore that
// keeps a running loop, damaged saved states, the sort against std::sort, and the delete
// method on engine objects that scripts constructed.

#include "script/UserArray.h"
#include "corelib/Buffer.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies by explicit size, because saved states contain zero bytes that would end a C string
// early.
std::string bytesOf(Buffer &buffer) {
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

// A map of two string keys whose foreach stands on its second entry.
void makeMap(UserArray &array, ValueStack &stack) {
    stack.push().setInt(-1);
    array.constructor(stack);
    Variable key, value;
    // The keys go in as "b", "a" but are saved as "a", "b", so the saved form also shows the key
    // order. Each value is the character code of its key: 98 and 97.
    for (const char *text : {"b", "a"}) {
        key.setString(text);
        value.setInt(text[0]);
        stack.push(value);
        // pop and push are named from the stack's side: pop takes the value off the stack and
        // stores it under the key, push puts the element of a key on the stack.
        array.pop(key, stack);
    }
    Variable loop;
    array.forEachInit(loop);
    array.forEachStep(loop);
}

TEST(UserArrayTest, SavedFormMatchesStructAndKeepsTheLoop) {
    Interpreter interpreter;
    // Declared after the interpreter and before the arrays and variables, so those are destroyed
    // while the interpreter is still entered.
    Interpreter::Entry entry(&interpreter);
    ValueStack &stack = interpreter.getStack();
    UserArray map(Variable::INT, -1);
    makeMap(map, stack);
    Buffer saved;
    map.saveState(&saved);
    // The "<" in each format means little-endian without padding, so "Bi" is 5 bytes. The whole
    // state is 10 bytes of header, 12 for each of the two entries and 8 for the loop: 42 bytes, 84
    // hex digits.
    std::string python = "import struct, sys\n"
                         "s = lambda t: struct.pack('<Bi', 13, len(t) + 1) + t + b'\\0'\n"
                         "sys.stdout.write((struct.pack('<BBii', 2, 0, -1, 2) + s(b'a') +\n"
                         "    struct.pack('<Bi', 0, 97) + s(b'b') + struct.pack('<Bi', 0, 98) +\n"
                         "    struct.pack('<ii', 0, 1)).hex())\n";
    std::string hex;
    // The bytes must be unsigned: the -1 in the header is saved as 0xff bytes, which as signed
    // chars would give negative indexes into digits.
    for (unsigned char c : bytesOf(saved)) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_EQ(runProgram({"/usr/bin/python3", "-c", python}).output, hex);

    saved.seekSet(0);
    UserArray restored(Variable::INT, -1);
    restored.restoreState(&saved);
    Variable loop;
    // 7 differs from the saved 98, so reading 7 back under "b" shows that the restored loop still
    // stood on that entry.
    loop.setInt(7);
    EXPECT_EQ(restored.forEachStep(loop), 0); // the loop was on the last entry
    Variable key;
    key.setString("b");
    restored.push(key, stack);
    EXPECT_EQ(stack.pop().getInt(), 7); // the step wrote the loop value back
}

TEST(UserArrayTest, DamagedStatesAreScriptErrors) {
    Interpreter interpreter;
    Interpreter::Entry entry(&interpreter);
    struct Case {
        const char *name;
        std::string bytes;
    };
    auto word = [](int v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
    // The two leading bytes are given with their length, since the \x00 in "\x01\x00" would
    // otherwise cut the string to one byte. The last two cases announce far more elements than the
    // buffer holds.
    const Case cases[] = {
        {"bad type", std::string("\x03\x00", 2) + word(-1)},
        {"bad element type", std::string("\x01\x10", 2) + word(-1)},
        {"negative count", std::string("\x01\x00", 2) + word(-1) + word(-5)},
        {"huge count", std::string("\x01\x00", 2) + word(-1) + word(0x7fffffff)},
        {"truncated map", std::string("\x02\x00", 2) + word(-1) + word(1000000)},
    };
    for (const Case &c : cases) {
        Buffer saved;
        saved.write(c.bytes.data(), 1, c.bytes.size());
        saved.seekSet(0);
        UserArray array(Variable::INT, -1);
        // Only a thrown const char * passes; a std::bad_alloc from trying to allocate the huge
        // count would fail the case.
        EXPECT_THROW(array.restoreState(&saved), const char *) << c.name;
    }
}

TEST(UserArrayTest, SortMatchesStdSortAndMovesTheCompanion) {
    Interpreter interpreter;
    Interpreter::Entry entry(&interpreter);
    ValueStack &stack = interpreter.getStack();
    // A fixed seed gives the same keys on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int size : {0, 1, 2, 7, 100, 5000}) {
        UserArray keys(Variable::INT, -1);
        // The companion goes by array id, as a script passes it.
        int companion = interpreter.add_user_array(new UserArray(Variable::INT, -1));
        UserArray *values = interpreter.getUserArray(companion);
        for (UserArray *array : {&keys, values}) {
            stack.push().setInt(size);
            array->constructor(stack);
        }
        std::vector<int> expected;
        for (int i = 0; i < size; i++) {
            int key = static_cast<int>(random() % 50); // many equal keys
            keys.getVector()[i].setInt(key);
            // The companion value carries its key and its first index: key 12 at index 345 gives
            // 120345, and dividing by 10000 gives 12 again. This works while sizes stay at or
            // below 10000.
            values->getVector()[i].setInt(key * 10000 + i);
            expected.push_back(key);
        }
        std::sort(expected.begin(), expected.end());
        stack.push().setInt(companion);
        keys.runFunction(UserArray::getFunction("sort", 1), stack);
        stack.pop();
        // Just the key part of the companion is compared, so equal keys may end up in any order
        // among themselves.
        for (int i = 0; i < size; i++) {
            ASSERT_EQ(keys.getVector()[i].getInt(), expected[i]) << size;
            ASSERT_EQ(values->getVector()[i].getInt() / 10000, expected[i]) << size;
        }
    }
}

// Int, long and double keys in one map against std::map of their numbers: one number is one key
// whatever its type, and whole keys, ordered by the nodes alone, fall in line with the others.
TEST(UserArrayTest, MixedNumberKeysOrderAsTheirValues) {
    Interpreter interpreter;
    Interpreter::Entry entry(&interpreter);
    ValueStack &stack = interpreter.getStack();
    UserArray map(Variable::INT, -1);
    stack.push().setInt(-1);
    map.constructor(stack);
    const int remove = UserArray::getFunction("remove", 1);
    std::map<double, int> expected;
    std::mt19937 random(11);
    for (int step = 0; step < 20000; step++) {
        // Keys are counted in halves from -40 to 40, that is -20.0 to 20.0. An odd count such as
        // -3 is -1.5 and must be a double; an even one such as 6 becomes int 3, long 3 or double
        // 3.0 at random, all standing for expected[3.0].
        int halves = static_cast<int>(random() % 81) - 40;
        Variable key;
        switch (halves % 2 != 0 ? 2 : random() % 3) {
        case 0:
            key.setInt(halves / 2);
            break;
        case 1:
            key.setLong(halves / 2);
            break;
        default:
            key.setDouble(halves / 2.0);
            break;
        }
        if (random() % 3 != 0) {
            stack.push().setInt(step);
            map.pop(key, stack);
            expected[halves / 2.0] = step;
        } else {
            // The key may be absent; erase then does nothing, and the script map has to stay
            // unchanged too.
            stack.push(key);
            map.runFunction(remove, stack);
            stack.pop();
            expected.erase(halves / 2.0);
        }
    }
    Variable key;
    auto it = expected.begin();
    // Both maps are walked in step. The assertion stops before it is dereferenced at the end if
    // the script map has extra keys, and the check after the loop catches missing ones. Halves are
    // exact in binary, so the doubles can be compared for equality.
    for (int more = map.forEachKeyInit(key); more; more = map.forEachKeyStep(key), ++it) {
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(key.getDoubleSafe(), it->first);
        map.push(key, stack);
        EXPECT_EQ(stack.pop().getInt(), it->second);
    }
    EXPECT_EQ(it, expected.end());
}

struct Counted {
    static inline int destroyed = 0;
    ~Counted() { destroyed++; }
};

TEST(UserArrayTest, DeleteDestroysTheObjectsOfItsElements) {
    Interpreter interpreter;
    auto *counted = new ExternClass<Counted>();
    counted->addConstructor();
    interpreter.addExternClass("Counted", counted);
    ASSERT_EQ(interpreter.compile("int main() {\n"
                                  "    int objects[] = (new(\"Counted\"), new(\"Counted\"), 7);\n"
                                  "    objects.delete();\n"
                                  "    return objects.size();\n"
                                  "}\n",
                                  "delete.cpp"),
              1);
    // The count is static, so it starts from zero here and is read while the interpreter still
    // lives: the two destructions come from the delete method, not from the interpreter's own
    // cleanup. The plain 7 in the array has nothing to destroy.
    Counted::destroyed = 0;
    Variable ret;
    interpreter.runFunction(ret, "main");
    EXPECT_EQ(ret.getIntSafe(), 0);
    EXPECT_EQ(Counted::destroyed, 2);
}

} // namespace
