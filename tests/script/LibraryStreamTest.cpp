// The script classes Stream, File, Socket and Buffer called from scripts: typed values, tagged
// values, byte arrays, text readers, copies between streams, and the error of every check.
// Byte layouts against Python's struct and zlib are checked by stream_oracle.py, sockets
// against a Python peer by LibrarySocketTest.cpp.

#include "LibraryScript.h"

#include <fstream>

namespace {

// Runs short scripts on the stream classes and compares the printed value or the logged error.
// Most tests hand their statements to evaluate(), which compiles them into a new program with its
// own b, f and w, so no case sees the stream position or contents left by another. The byte-array
// test and the last one compile one program instead and go on working with its globals from C++
// through method(), which neither recompiles nor clears the log. A Buffer has one position for
// reading and writing, which is why scripts seek to 0 between the two.
class StreamClasses : public LibraryScript {
protected:
    // The statements run with b a new Buffer, f a closed File and w a File open for writing.
    std::string evaluate(const std::string &statements) override {
        // The statements go at the end of an int main(), so they have to return a value
        // themselves. Mode "wb" empties the file again for each program.
        return run("int b; int f; int w; int main() { b = new(\"Buffer\"); f = new(\"File\"); "
                   "w = new(\"File\", \"" +
                   file("stream_written.bin") + "\", \"wb\"); " + statements + " }");
    }
};

// Reads back at another width or sign to show what was stored. 511 is 0x1ff and keeps its low byte
// 0xff, which getc gives as 255 and readChar as -1. A read past the end fills the missing bytes
// with zeros and raises no error: one float read as a vec3 is 1.5 0 0, and an empty Buffer gives
// 0.
TEST_F(StreamClasses, TypedValuesKeepTheirWidthsSignsAndLayouts) {
    // The sizes fix the layouts: writeMat4 stores 16 floats (64 bytes), writeMat44 only 12 (48),
    // and writeDMat4 12 doubles (96). What the short forms leave out is filled with 0 0 0 1 on
    // reading, hence the last number of each group in the readMat44 case. In the readDMat4 case
    // the four bytes of 7 become the low half of the first double, a tiny number of 7 times the
    // smallest step. The isOpened sum 101 is 1 + 0 * 10 + 1 * 100: b and w are open, f is not.
    static const ScriptCase cases[] = {
        {"b.call(\"writeChar\", 511); b.call(\"seekSet\", 0); return b.call(\"getc\");",
         "int: 255"},
        {"b.call(\"writeChar\", 255); b.call(\"seekSet\", 0); return b.call(\"readChar\");",
         "int: -1"},
        {"b.call(\"writeShort\", 65535); b.call(\"seekSet\", 0); return b.call(\"readShort\");",
         "int: -1"},
        {"b.call(\"writeLong\", long(\"-5000000000\")); b.call(\"seekSet\", 0); "
         "return b.call(\"readLong\");",
         "long: -5000000000"},
        {"b.call(\"writeVec3\", vec3(1, 2, 3)); return b.call(\"getSize\");", "int: 12"},
        {"b.call(\"writeMat4\", mat4_one); return b.call(\"getSize\");", "int: 64"},
        {"b.call(\"writeMat44\", mat4_one); return b.call(\"getSize\");", "int: 48"},
        {"b.call(\"writeDMat4\", dmat4_one); return b.call(\"getSize\");", "int: 96"},
        {"b.call(\"writeString\", \"\"); return b.call(\"getSize\");", "int: 5"},
        {"b.call(\"writeMat4\", mat4_one); b.call(\"seekSet\", 0); return b.call(\"readMat44\");",
         "mat4: (1 1 1 0) (1 1 1 0) (1 1 1 0) (1 1 1 1)"},
        {"b.call(\"writeMat44\", mat4(vec3(1, 2, 3), 90.0)); b.call(\"seekSet\", 0); "
         "return b.call(\"readMat44\") == mat4(vec3(1, 2, 3), 90.0);",
         "int: 1"},
        {"b.call(\"writeFloat\", 1.5); b.call(\"seekSet\", 0); return b.call(\"readVec3\");",
         "vec3: 1.5 0 0"},
        {"b.call(\"writeInt\", 7); b.call(\"seekSet\", 0); return b.call(\"readDMat4\");",
         "dmat4: (3.45846e-323 0 0 0) (0 0 0 0) (0 0 0 0) (0 0 0 1)"},
        {"return b.call(\"readInt\");", "int: 0"},
        {"return b.call(\"isOpened\") + f.call(\"isOpened\") * 10 + w.call(\"isOpened\") * 100;",
         "int: 101"},
        {"Buffer(b).printf(\"%d-%s\", 5, \"x\"); b.call(\"seekSet\", 0); return b.call(\"gets\");",
         "string: \"5-x\""},
    };
    check(cases, std::size(cases));
}

// Every type a tagged value holds comes back as itself.
TEST_F(StreamClasses, TaggedValuesRoundTripEveryType) {
    static const char *const values[] = {
        "-7",
        "long(\"-5000000000\")",
        "1.5",
        "double(\"0.1\")",
        "vec3(1, 2, 3)",
        "vec4(1, 2, 3, 4)",
        "dvec3(double(\"0.1\"), 2, 3)",
        "dvec4(1, 2, 3, double(\"0.3\"))",
        "ivec3(-1, 2, 3)",
        "ivec4(1, 2, 3, -4)",
        "mat4(vec3(1, 2, 3), 30.0)",
        "dmat4(mat4(vec3(1, 2, 3), 30.0))",
        "quat(0.5, 0.5, 0.5, 0.5)",
        "\"text\"",
        "\"\"",
    };
    for (const char *value : values) {
        // The expected text is the value's own printed form, taken from a run without a stream. It
        // includes the type name, so a float that came back as a double would fail as well.
        std::string expected = evaluate(std::string("return ") + value + ";");
        EXPECT_EQ(evaluate(std::string("b.call(\"writeVariable\", ") + value +
                           "); b.call(\"seekSet\", 0); return b.call(\"readVariable\");"),
                  expected)
            << value;
    }
}

TEST_F(StreamClasses, TextReadersSplitLinesAndTokens) {
    // readLine drops the carriage return but keeps the newline, and the last line, which has none,
    // comes back as plain "cd"; gets at the end gives an empty string. readToken skips spaces and
    // tabs, and takes quoted text as one token without its quotes. readString stops right after
    // its own string, so gets finds the "!" next. A 0 in place of text adds nothing in puts, while
    // writeString stores it in 5 bytes, as many as an empty string takes.
    static const ScriptCase cases[] = {
        {"b.call(\"puts\", \"ab\\r\\ncd\"); b.call(\"seekSet\", 0); "
         "return b.call(\"readLine\") + \"|\" + b.call(\"readLine\") + \"|\" + b.call(\"gets\") "
         "+ \"|\";",
         "string: \"ab\\n|cd||\""},
        {"b.call(\"puts\", \" \\t\\\"a b\\\" c\"); b.call(\"seekSet\", 0); "
         "return b.call(\"readToken\") + \"|\" + b.call(\"readToken\");",
         "string: \"a b|c\""},
        {"b.call(\"writeString\", \"hello\"); b.call(\"puts\", \"!\"); b.call(\"seekSet\", 0); "
         "return b.call(\"readString\") + b.call(\"gets\");",
         "string: \"hello!\""},
        {"b.call(\"puts\", 0); b.call(\"writeString\", 0); return b.call(\"getSize\");",
         "int: 5"},
    };
    check(cases, std::size(cases));
}

TEST_F(StreamClasses, BuffersSeekClampAndCopyBetweenStreams) {
    // seekEnd counts back from the end: 6 - 4 = 2. At the end getc gives -1 and eof 1, so -10 + 1
    // = -9. Seeking to 99 in three bytes succeeds but stops at 3, hence 1 * 10 + 3 = 13. Neither
    // reserve nor a smaller allocate changes the size of 8, and flush adds 1 to make 81. The huge
    // count given to readStream is only a limit: it moves the five bytes there are.
    static const ScriptCase cases[] = {
        {"b.call(\"puts\", \"abcdef\"); b.call(\"seekEnd\", 4); return b.call(\"tell\");",
         "int: 2"},
        {"b.call(\"puts\", \"abcdef\"); b.call(\"seekEnd\", 0); "
         "return b.call(\"getc\") * 10 + b.call(\"eof\");",
         "int: -9"},
        {"b.call(\"puts\", \"abc\"); return b.call(\"seekSet\", 99) * 10 + b.call(\"tell\");",
         "int: 13"},
        {"b.call(\"resize\", 8); b.call(\"reserve\", 100); b.call(\"allocate\", 4); "
         "return b.call(\"getSize\") * 10 + b.call(\"flush\");",
         "int: 81"},
        // Five bytes from a Buffer into a second one, then three of them back out again.
        {"b.call(\"puts\", \"abcde\"); b.call(\"seekSet\", 0); int c = new(\"Buffer\"); "
         "int n = b.call(\"readStream\", c, 2000000000); c.call(\"seekSet\", 1); "
         "int d = new(\"Buffer\", 0); int m = d.call(\"writeStream\", c, 3); "
         "d.call(\"seekSet\", 0); return string(n) + string(m) + d.call(\"gets\");",
         "string: \"53bcd\""},
    };
    check(cases, std::size(cases));
    std::string path = file("stream_packed.bin");
    // The file has to be closed before it is opened for reading, so that all packed bytes have
    // reached it. The result starts with 1 for success and 0 for the position: decompress leaves
    // the Buffer at its start, ready to be read.
    EXPECT_EQ(evaluate("b.call(\"puts\", \"packed packed packed\"); int p = new(\"File\", \"" +
                       path +
                       "\", \"wb\"); b.call(\"compress\", p); p.call(\"close\"); "
                       "int c = new(\"Buffer\", 3); int r = new(\"File\", \"" +
                       path +
                       "\", \"rb\"); int ok = c.call(\"decompress\", r); "
                       "return string(ok) + c.call(\"tell\") + c.call(\"gets\");"),
              "string: \"10packed packed packed\"");
}

TEST_F(StreamClasses, FilesOpenCloseAndReopen) {
    std::string path = file("stream_file.bin");
    std::string name = "\"" + path + "\"";
    // The digits of 1411201 are, in order: opened 1, size 4, opened again 1, position 1 (4 - 3),
    // byte 2, eof 0 and the name matching 1. The byte is 2 because 258 is 0x102 and its low byte
    // is stored first. One File object serves both openings, which works only because it is closed
    // in between.
    EXPECT_EQ(evaluate("int ok = f.call(\"open\", " + name +
                       ", \"wb\"); f.call(\"writeInt\", 258); f.call(\"flush\"); "
                       "int size = f.call(\"getSize\"); f.call(\"close\"); "
                       "int again = f.call(\"open\", " +
                       name +
                       ", \"rb\"); f.call(\"seekEnd\", 3); int at = f.call(\"tell\"); "
                       "f.call(\"seekCur\", -1); "
                       "return string(ok) + size + again + at + f.call(\"getc\") + f.call(\"eof\") "
                       "+ (f.call(\"getName\") == " +
                       name + ");"),
              "string: \"1411201\"");
    // A file that can't be opened is no script error: the object is made but stays closed, and
    // open() returns 0. Null names behave the same way.
    EXPECT_EQ(evaluate("int m = new(\"File\", \"" + file("missing/none.bin") +
                       "\", \"rb\"); int z = new(\"File\", 0, 0); "
                       "return m.call(\"isOpened\") + z.call(\"isOpened\") + "
                       "f.call(\"open\", 0, \"rb\");"),
              "int: 0");
}

TEST_F(StreamClasses, ByteArraysReadWhatArrivesAndWriteTheAskedSize) {
    // This program only prepares b and bytes. They live on after main returns, and everything
    // below works on them from C++, since an array argument is passed as its id.
    ASSERT_EQ(run("int b; int bytes[3]; "
                  "int main() { b = new(\"Buffer\"); b.call(\"puts\", \"hello\"); "
                  "b.call(\"seekSet\", 0); return 0; }"),
              "int: 0");
    Variable buffer = global("b");
    int id = interpreter.getArrayID("bytes");
    // A reference to the script's own array, so the size and elements set by read and write show
    // up here at once.
    Vector<Variable> &bytes = interpreter.getArrayVector(id);

    // 16 bytes are asked for and 5 are there: the result is the count that arrived, and the array
    // of 3 is resized to match it.
    EXPECT_EQ(method(buffer, "read", {integer(id), integer(16)}).getInt(), 5);
    ASSERT_EQ(bytes.size(), 5);
    EXPECT_EQ(bytes[0].getInt(), 'h');
    EXPECT_EQ(bytes[4].getInt(), 'o');
    // At the end of the data the array is emptied, so no old bytes are left that could be taken
    // for new ones.
    EXPECT_EQ(method(buffer, "read", {integer(id), integer(4)}).getInt(), 0);
    EXPECT_EQ(bytes.size(), 0);

    // 3 of 10 elements, then 5 from an array of 2: the array takes the size asked for, and the
    // elements that adds are 0 although the array held other values there before.
    bytes.resize(10);
    for (int i = 0; i < 10; i++) {
        bytes[i].setInt(0x41 + i);
    }
    // Empties the Buffer, so that the 8 bytes read back below come from the next two writes alone.
    method(buffer, "clear", {});
    EXPECT_EQ(method(buffer, "write", {integer(id), integer(3)}).getInt(), 3);
    EXPECT_EQ(bytes.size(), 3);
    bytes.resize(2);
    // Elements outside 0 to 255 are cut to their low byte: 300 becomes 44 and -1 becomes 255.
    bytes[0].setInt(300);
    bytes[1].setInt(-1);
    EXPECT_EQ(method(buffer, "write", {integer(id), integer(5)}).getInt(), 5);
    EXPECT_EQ(bytes.size(), 5);
    method(buffer, "seekSet", {integer(0)});
    // The two writes of 3 and 5 bytes give 8, however many more are asked for.
    EXPECT_EQ(method(buffer, "read", {integer(id), integer(100)}).getInt(), 8);
    const int expected[] = {0x41, 0x42, 0x43, 300 & 0xff, 0xff, 0, 0, 0};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(bytes[i].getInt(), expected[i]) << i;
    }

    // A transfer in several pieces, and a size below zero that moves nothing.
    const int large = 150000;
    bytes.resize(large);
    for (int i = 0; i < large; i++) {
        // The values run far past one byte, so the last element must come back as 149999 & 0xff =
        // 239, which also shows that the order held up to the end.
        bytes[i].setInt(i);
    }
    method(buffer, "clear", {});
    EXPECT_EQ(method(buffer, "write", {integer(id), integer(large)}).getInt(), large);
    method(buffer, "seekSet", {integer(0)});
    // The asked size is just an upper limit; the array ends up with the bytes that came.
    EXPECT_EQ(method(buffer, "read", {integer(id), integer(2000000000)}).getInt(), large);
    EXPECT_EQ(bytes[large - 1].getInt(), (large - 1) & 0xff);
    EXPECT_EQ(method(buffer, "write", {integer(id), integer(-4)}).getInt(), 0);
    EXPECT_EQ(method(buffer, "read", {integer(id), integer(-4)}).getInt(), 0);
    // method() doesn't report errors in its result, so the log is looked at here. It was last
    // cleared by run() at the top and covers all the calls since, including the two with a
    // negative size.
    EXPECT_TRUE(log.errors.empty()) << log.errors;
}

TEST_F(StreamClasses, EveryCheckRaisesItsText) {
    // The cases rely on f being closed while b and w are open. Some texts name another method than
    // the one called: writeStream reports as Stream::write() and getHost as Socket::getName(). A
    // 14 read as a type tag is unknown, and a length of 100 with no bytes behind it makes
    // readString fail. accept wants an open listener and a different socket that is still closed,
    // and each of these conditions has its own text.
    static const ScriptCase cases[] = {
        {"f.call(\"readInt\");", "Stream::readInt(): stream is not opened\n"},
        {"f.call(\"readMat44\");", "Stream::readMat44(): stream is not opened\n"},
        {"f.call(\"writeVariable\", 1);", "Stream::writeVariable(): stream is not opened\n"},
        {"f.call(\"puts\", \"x\");", "Stream::puts(): stream is not opened\n"},
        {"File(f).printf(\"%d\", 1);", "Stream::printf(): stream is not opened\n"},
        {"f.call(\"writeStream\", b, 4);", "Stream::write(): stream is not opened\n"},
        {"b.call(\"readStream\", f, 4);",
         "Stream::readStream(): destination stream is not opened\n"},
        {"b.call(\"writeStream\", f, 4);", "Stream::write(): source stream is not opened\n"},
        {"b.call(\"readStream\", 0, 4);", "object is NULL"},
        {"b.call(\"writeVariable\", b);",
         "Stream::writeVariable(): unknown type of argument (Buffer)\n"},
        {"b.call(\"writeChar\", 14); b.call(\"seekSet\", 0); b.call(\"readVariable\");",
         "Stream::readVariable(): unknown type of variable (14)\n"},
        {"b.call(\"writeInt\", 100); b.call(\"seekSet\", 0); b.call(\"readString\");",
         "Stream::readString(): can't read string\n"},
        {"w.call(\"open\", \"x\", \"rb\");", "File::open(): file is already opened\n"},
        {"f.call(\"getSize\");", "File::getSize(): file is not opened\n"},
        {"f.call(\"close\");", "File::close(): file is not opened\n"},
        {"f.call(\"seekEnd\", 0);", "File::seekEnd(): file is not opened\n"},
        {"f.call(\"getc\");", "File::getc(): file is not opened\n"},
        {"int s = new(\"Socket\", SOCKET_STREAM); s.call(\"bind\");",
         "Socket::bind(): socket is not opened\n"},
        {"int s = new(\"Socket\", SOCKET_STREAM); s.call(\"listen\", 1);",
         "Socket::listen(): socket is not opened\n"},
        {"int s = new(\"Socket\", SOCKET_STREAM); s.call(\"getHost\");",
         "Socket::getName(): socket is not opened\n"},
        {"int s = new(\"Socket\", SOCKET_STREAM); s.call(\"accept\", s);",
         "Socket::accept(): bad socket\n"},
        {"int s = new(\"Socket\", SOCKET_STREAM); int t = new(\"Socket\", SOCKET_STREAM); "
         "s.call(\"accept\", t);",
         "Socket::accept(): socket is not opened\n"},
        {"int s = new(\"Socket\", SOCKET_DGRAM, 0); int t = new(\"Socket\", SOCKET_DGRAM, 0); "
         "s.call(\"accept\", t);",
         "Socket::accept(): socket is not closed\n"},
        {"int s = new(\"Socket\", SOCKET_DGRAM, 0); s.call(\"open\", 0);",
         "Socket::open(): socket is already opened\n"},
        {"int s = new(\"Socket\", SOCKET_DGRAM, \"127.0.0.1\", 9); s.call(\"open\", \"a\", 1);",
         "Socket::open(): socket is already opened\n"},
        {"b.call(\"compress\", f);", "Buffer::compress(): stream is not opened\n"},
        {"b.call(\"decompress\", f);", "Buffer::decompress(): stream is not opened\n"},
    };
    for (const ScriptCase &c : cases) {
        // The statements here return nothing, so a return is added for the int main().
        std::string result = evaluate(std::string(c.statements) + " return 0;");
        // Looks for the text anywhere in the result, because outcome() puts "error: " in front of
        // it and the log can hold more than the expected part.
        EXPECT_NE(result.find(c.expected), std::string::npos) << c.statements << "\n" << result;
    }
}

// A failed check leaves the object as it was: the stream reads on where it stood.
TEST_F(StreamClasses, AFailedCheckLeavesTheStreamAsItWas) {
    // copy() is compiled along with main but run later through call(), which keeps the globals, so
    // b still stands at 0 with its 4 bytes unread.
    ASSERT_EQ(run("int b; int f; int main() { b = new(\"Buffer\"); f = new(\"File\"); "
                  "b.call(\"writeInt\", 9); b.call(\"seekSet\", 0); return 0; } "
                  "int copy() { return b.call(\"readStream\", f, 4); }"),
              "int: 0");
    EXPECT_NE(call("copy").find("destination stream is not opened"), std::string::npos);
    // Had the failed copy taken the four bytes first, this read would find nothing left and give 0
    // instead of 9.
    EXPECT_EQ(method(global("b"), "readInt", {}).getInt(), 9);
}

} // namespace
