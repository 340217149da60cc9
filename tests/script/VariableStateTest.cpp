// The saved form of values: Python's struct packs the same values independently and compares
// them byte for byte with the stream we wrote; then the stream restores every value.

#include "FakeHooks.h"

#include "corelib/Buffer.h"
#include "corelib/File.h"
#include "math/MathConstants.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// One record of the byte layout: the value and two independent statements of what its saved form
// must be.
struct Saved {
    Variable value;
    // Each expression starts with 'B', the one-byte type code. The '<' sets little-endian order
    // and drops padding, so an int after the code starts at byte 1 and not at byte 4.
    const char *python; // the same record packed by struct
    // Counts the type byte too: an int is 1 + 4 = 5 bytes. Zero means that the size is not checked
    // separately.
    int size;           // bytes, where the Part fixes them
};

std::vector<Saved> savedValues() {
    // The vector value-initializes its records, so size stays 0 where no line below sets it. The
    // count must match the records filled in, because a record without a Python text would put a
    // null pointer into std::string.
    std::vector<Saved> saved(17);
    saved[0].value.setInt(-7);
    saved[0].python = "pack('<Bi', 0, -7)";
    saved[0].size = 5;
    // Needs more than 32 bits, so a save that kept only the low half would show.
    saved[1].value.setLong(-0x100000005LL);
    saved[1].python = "pack('<Bq', 1, -0x100000005)";
    saved[1].size = 9;
    saved[2].value.setFloat(-2.75f);
    saved[2].python = "pack('<Bf', 2, -2.75)";
    saved[3].value.setDouble(0.1);
    saved[3].python = "pack('<Bd', 3, 0.1)";
    saved[4].value.setVec3(vec3(1.5f, -2.0f, 1e-3f));
    saved[4].python = "pack('<B3f', 4, 1.5, -2.0, 1e-3)";
    saved[4].size = 13;
    saved[5].value.setVec4(vec4(1.0f, 2.0f, 3.0f, 4.5f));
    saved[5].python = "pack('<B4f', 5, 1.0, 2.0, 3.0, 4.5)";
    saved[6].value.setDVec3(dvec3(0.1, 0.2, 0.3));
    saved[6].python = "pack('<B3d', 6, 0.1, 0.2, 0.3)";
    saved[7].value.setDVec4(dvec4(-0.1, 1e300, 3.0, 4.0));
    saved[7].python = "pack('<B4d', 7, -0.1, 1e300, 3.0, 4.0)";
    saved[8].value.setIVec3(ivec3(1, -2, 2147483647));
    saved[8].python = "pack('<B3i', 8, 1, -2, 2147483647)";
    // The lowest int is written as a subtraction because the literal 2147483648 does not fit an
    // int.
    saved[9].value.setIVec4(ivec4(-2147483647 - 1, 0, 5, -5));
    saved[9].python = "pack('<B4i', 9, -2147483648, 0, 5, -5)";
    mat4 m;
    dmat4 d;
    for (int i = 0; i < 16; i++) {
        m.mat[i] = i * 0.5f - 3.0f;
    }
    // A dmat4 is saved as 12 doubles, not 16: 1 + 12 * 8 = 97 bytes.
    for (int i = 0; i < 12; i++) {
        // The same double operations in the same order as the Python list, since 0.1 is not exact
        // and another order could round differently.
        d.mat[i] = i * 0.1 - 0.7;
    }
    saved[10].value.setMat4(m);
    saved[10].python = "pack('<B16f', 10, *[i * 0.5 - 3.0 for i in range(16)])";
    saved[10].size = 65;
    saved[11].value.setDMat4(d);
    saved[11].python = "pack('<B12d', 11, *[i * 0.1 - 0.7 for i in range(12)])";
    saved[11].size = 97;
    quat q;
    q.x = 0.5f, q.y = -0.5f, q.z = 0.25f, q.w = 0.75f;
    saved[12].value.setQuat(q);
    saved[12].python = "pack('<B4f', 12, 0.5, -0.5, 0.25, 0.75)";
    saved[12].size = 17;
    // The saved length counts the terminating zero: 1 type byte, 4 length bytes and 3 text bytes
    // make 8. Python's '3s' pads the two letters with that zero.
    saved[13].value.setString("ab");
    saved[13].python = "pack('<Bi3s', 13, 3, b'ab')";
    saved[13].size = 8;
    saved[14].value.setString("");
    saved[14].python = "pack('<Bi1s', 13, 1, b'')";
    // 65536 | 3 is the 65539 of the Python text. Class id, object id and serial follow the type
    // byte as three ints.
    saved[15].value.setUserClass(65536 | 3, 7, 9);
    saved[15].python = "pack('<B3i', 14, 65539, 7, 9)";
    saved[15].size = 13;
    saved[16].value.setExternClass(2, -1, -1);
    saved[16].python = "pack('<B3i', 15, 2, -1, -1)";
    saved[16].size = 13;
    return saved;
}

TEST(VariableState, BytesMatchPythonStruct) {
    std::vector<Saved> saved = savedValues();
    const std::string path = testing::TempDir() + "variable_state.bin";
    {
        // The inner scope ends the File's life before Python opens the same path.
        File file;
        ASSERT_TRUE(file.open(path.c_str(), "wb"));
        for (const Saved &s : saved) {
            s.value.saveState(&file);
        }
    }
    // Python prints, per record, its length and whether our bytes at that place are the same.
    std::string script = "from struct import pack\n"
                         "data = open('" +
                         path +
                         "', 'rb').read()\n"
                         "records = [\n";
    for (const Saved &s : saved) {
        script += "    " + std::string(s.python) + ",\n";
    }
    // The position advances by Python's own record length, so one record of the wrong size also
    // makes the records after it differ. A mismatch prints our bytes in hex for the failure
    // message.
    script +=
        "]\n"
        "at = 0\n"
        "for r in records:\n"
        "    print(len(r), 'same' if data[at:at + len(r)] == r else data[at:at + len(r)].hex())\n"
        "    at += len(r)\n"
        "print('end', at == len(data))\n";
    const std::string program = testing::TempDir() + "variable_state.py";
    {
        File file;
        ASSERT_TRUE(file.open(program.c_str(), "wb"));
        file.puts(script.c_str());
    }
    std::string output = runProgram({"python3", program}).output;
    size_t start = 0;
    for (const Saved &s : saved) {
        size_t end = output.find('\n', start);
        // Must stop the test here: with npos, end + 1 would wrap to 0 and the loop would read the
        // output from the top again. The full output is shown, which includes whatever a failed
        // script printed there.
        ASSERT_NE(end, std::string::npos) << output;
        std::string line = output.substr(start, end - start);
        start = end + 1;
        // A line such as "5 same" splits at its first space into the length and the verdict.
        std::string size = line.substr(0, line.find(' '));
        EXPECT_EQ(line.substr(line.find(' ') + 1), "same")
            << Variable::getTypeName(s.value.getType());
        if (s.size) {
            EXPECT_EQ(size, std::to_string(s.size)) << Variable::getTypeName(s.value.getType());
        }
    }
    // The last line proves that the records cover the whole file, with no surplus bytes after the
    // last one.
    EXPECT_EQ(output.substr(start), "end True\n");
}

TEST(VariableState, RestoresWhatWasSaved) {
    std::vector<Saved> saved = savedValues();
    Buffer buffer;
    for (const Saved &s : saved) {
        s.value.saveState(&buffer);
    }
    buffer.seekSet(0);
    for (const Saved &s : saved) {
        Variable restored;
        // Starts from a matrix so that the restore has to replace a value of another type, except
        // for the mat4 record itself.
        restored.setMat4(mat4_identity);
        restored.restoreState(&buffer);
        ASSERT_EQ(restored.getType(), s.value.getType());
        // Plain values are compared with operator==, objects by their three ids.
        if (restored.getType() < Variable::USER_CLASS) {
            EXPECT_TRUE(restored == s.value) << Variable::getTypeName(restored.getType());
        } else {
            EXPECT_EQ(restored.getClassId(), s.value.getClassId());
            EXPECT_EQ(restored.getObjectId(), s.value.getObjectId());
            EXPECT_EQ(restored.getSerial(), s.value.getSerial());
        }
    }
    // Each restore must consume exactly its own record, or the stream would not end here.
    EXPECT_TRUE(buffer.eof());
}

// A restore takes the ids as they were and leaves the reference held before uncounted: the
// interpreter state rebuilds every count itself.
TEST(VariableState, RestoreNeitherGrabsNorReleases) {
    // Declared before the variables, so it still exists when their destructors run.
    FakeHooks hooks;
    Buffer buffer;
    Variable ship;
    ship.setUserClass(1, 2, 3);
    ship.saveState(&buffer);
    buffer.seekSet(0);
    Variable target;
    target.setUserClass(4, 5, 6);
    target.restoreState(&buffer);
    EXPECT_EQ(target.getClassId(), 1);
    // This one count belongs to ship; target now holds the same ids without adding a second.
    EXPECT_EQ((hooks.userCounts[{1, 2, 3}]), 1);
    // Still 1 although target no longer holds these ids: the restore did not release them.
    EXPECT_EQ((hooks.userCounts[{4, 5, 6}]), 1);
}

TEST(VariableState, DamagedStreamsRaiseErrors) {
    Buffer unknown;
    // The codes in use end at 15, so 16 is the first unknown one.
    unknown.writeUChar(16);
    unknown.seekSet(0);
    Variable v;
    v.setInt(3);
    EXPECT_EQ(scriptErrorOf([&] { v.restoreState(&unknown); }),
              "Variable::restoreState(): unknown type of variable 16\n");
    // A refused restore leaves the old value in place.
    EXPECT_EQ(v.getInt(), 3);

    // A string whose length does not end on a zero byte, and one cut short.
    for (int length : {2, 100}) {
        Buffer text;
        text.writeUChar(Variable::STRING);
        text.writeInt(length);
        // Writes three letters and no terminating zero. Length 2 therefore ends on 'b', and length
        // 100 asks for 97 bytes more than there are.
        text.write("abc", 1, 3);
        text.seekSet(0);
        v.setString("kept");
        EXPECT_EQ(scriptErrorOf([&] { v.restoreState(&text); }),
                  "Stream::readString(): can't read string\n");
        EXPECT_STREQ(v.getStringSafe(), "kept");
    }
}

// Damaged or random bytes never read outside the stream: every value either restores or raises
// a script error.
TEST(VariableState, RandomBytesRestoreOrRaise) {
    // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 random(20261216);
    int errors = 0;
    for (int round = 0; round < 2000; round++) {
        Buffer buffer;
        // Sizes run from 0 to 47; an empty buffer skips the loop below.
        int size = static_cast<int>(random() % 48);
        for (int i = 0; i < size; i++) {
            // Mostly valid type codes, so that the values behind them get read.
            int byte = i == 0 ? static_cast<int>(random() % 18) : static_cast<int>(random() & 255);
            buffer.writeUChar(static_cast<unsigned char>(byte));
        }
        buffer.seekSet(0);
        Variable v;
        while (!buffer.eof()) {
            std::string error = scriptErrorOf([&] { v.restoreState(&buffer); });
            if (!error.empty()) {
                errors++;
                // After an error the position need not be at the start of a record, so the rest of
                // this buffer is dropped.
                break;
            }
            StringStack<256> info;
            if (v.getType() < Variable::USER_CLASS) {
                v.getTypeInfo(info);
            }
        }
    }
    // Guards the test itself: without a single error the refusing paths would not have been
    // exercised.
    EXPECT_GT(errors, 0);
}

} // namespace
