// The script classes Dir and Expression, used from scripts: Dir lists a temporary tree made
// here, Expression compiles and runs formulas and blocks at run time. Scripts make the objects
// with new("Class", ...) and call their methods with object.call("method", ...).

#include "corelib/Buffer.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "script/library/Expression.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Compiles short script programs, runs their main() and compares the outcome, as one string, with
// the expected value or error text. A test has one interpreter and one log, and each run()
// compiles its program into that same interpreter. The last program stays loaded afterwards, which
// lets some tests look at the expression records, read a global or call main() again from C++. The
// Dir tests add a temporary directory tree to this; the Expression tests use the fixture as it is.
class LibraryClasses : public ::testing::Test {
protected:
    // The result of main() as its type and value (a string as it is), or "error: " and every error it logged.
    std::string run(const std::string &program) {
        log.clear();
        Variable ret;
        // Only a result of 1 lets main() run. After a failed compilation the logged message
        // becomes the result.
        if (interpreter.compile(program.c_str(), "classes.cpp") == 1) {
            interpreter.runFunction(ret, "main");
        }
        // Errors win over the value: a script that logged something and still returned a number is
        // reported by its errors alone.
        if (!log.errors.empty()) {
            return "error: " + log.errors;
        }
        if (ret.getType() == Variable::STRING) {
            return std::string("string: ") + ret.getStringSafe();
        }
        StringStack<256> info;
        // Yields the type and the value together, such as "int: 42", which is the form the tests
        // expect.
        ret.getTypeInfo(info);
        return info.get();
    }

    // Declared before the interpreter, so it is built first and destroyed last, and the recorder
    // exists for the interpreter's whole lifetime.
    LogRecorder log;
    Interpreter interpreter;
};

class DirClass : public LibraryClasses {
protected:
    void SetUp() override {
        LibraryClasses::SetUp();
        // mkdtemp() replaces the six X characters in place, so it needs a writable string. The
        // name it makes is new for each test, which keeps trees apart.
        std::string pattern = ::testing::TempDir() + "velorin-dir-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The slash at the end matters: Dir puts the path in front of the names exactly as it was
        // given.
        root = pattern + "/";
        // "alpha" has to come before "alpha/inner", since create_directory() doesn't make missing
        // parents. "beta" before "alpha", like "b.txt" before "a.cfg" below, keeps the order of
        // creation different from the sorted order the listing must have.
        for (const char *name : {"beta", "alpha", "alpha/inner"}) {
            fs::create_directory(root + name);
        }
        for (const char *name : {"b.txt", "a.cfg", "alpha/deep.txt"}) {
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before the next one is made.
            std::ofstream(root + name) << name;
        }
    }
    void TearDown() override { fs::remove_all(root); }

    // A script that lists path: "d:" lines for directories, "f:" lines for files.
    std::string list(const std::string &path) {
        // The path is pasted into a script string literal, so it must not contain quotes or
        // backslashes. A path that can't be opened gives "closed", and the close at the end is
        // checked with isOpened before the object is deleted.
        return run("string main() {\n"
                   "    int dir = new(\"Dir\", \"" + path + "\");\n"
                   "    if (dir.call(\"isOpened\") == 0) return \"closed\";\n"
                   "    string text = dir.call(\"getName\") + \"\\n\";\n"
                   "    for (int i = 0; i < dir.call(\"getNumDirs\"); i++)\n"
                   "        text += \"d:\" + dir.call(\"getDirName\", i) + \"\\n\";\n"
                   "    for (int i = 0; i < dir.call(\"getNumFiles\"); i++)\n"
                   "        text += \"f:\" + dir.call(\"getFileName\", i) + \"\\n\";\n"
                   "    dir.call(\"close\");\n"
                   "    if (dir.call(\"isOpened\")) return \"still open\";\n"
                   "    delete dir;\n"
                   "    return text;\n"
                   "}\n");
    }

    std::string root;
};

TEST_F(DirClass, ListsTheTreeWithFullPaths) {
    // Directory names end in a slash and file names don't; both lists are sorted. Only direct
    // children appear: alpha/inner and alpha/deep.txt are missing here and show up when alpha/
    // itself is listed.
    EXPECT_EQ(list(root), "string: " + root + "\n" + "d:" + root + "alpha/\n" + "d:" + root +
                              "beta/\n" + "f:" + root + "a.cfg\n" + "f:" + root + "b.txt\n");
    EXPECT_EQ(list(root + "alpha/"),
              "string: " + root + "alpha/\nd:" + root + "alpha/inner/\nf:" + root +
                  "alpha/deep.txt\n");
}

TEST_F(DirClass, PathWithoutSlashListsMatchingNamesPrefixedWithIt) {
    // Without the final slash, "al" acts as a prefix that names in root must start with, so alpha
    // matches and a.cfg doesn't. The match is then appended to the whole path: "al" + "alpha/"
    // gives "alalpha/".
    EXPECT_EQ(list(root + "al"), "string: " + root + "al\nd:" + root + "alalpha/\n");
    EXPECT_EQ(list(root + "missing/"), "string: closed");
}

TEST_F(DirClass, OpenAndCloseFollowTheListingsState) {
    // Each open() result takes a decimal digit: 0 * 100 + 1 * 10 + 1 is 11. A failed open returns
    // 0 without an error and leaves the object usable, and after close() it can open another path.
    EXPECT_EQ(run("int main() {\n"
                  "    int dir = new(\"Dir\");\n"
                  "    int missing = dir.call(\"open\", \"" + root + "missing/\");\n"
                  "    int first = dir.call(\"open\", \"" + root + "alpha/\");\n"
                  "    dir.call(\"close\");\n"
                  "    int again = dir.call(\"open\", \"" + root + "\");\n"
                  "    return missing * 100 + first * 10 + again;\n"
                  "}\n"),
              "int: 11");
    // Opening an object that is already open is an error, even with the same path.
    EXPECT_EQ(run("int main() { int dir = new(\"Dir\", \"" + root +
                  "\"); dir.call(\"open\", \"" + root + "\"); return 1; }"),
              "error: Dir::open(): directory is already opened\n");
}

TEST_F(DirClass, ClosedDirRaisesItsErrors) {
    const struct {
        const char *call;
        const char *expected;
    } cases[] = {
        {"dir.call(\"close\")", "Dir::close(): directory is not opened\n"},
        {"dir.call(\"getName\")", "Dir::getName(): directory is not opened\n"},
        {"dir.call(\"getNumDirs\")", "Dir::getNumDirs(): directory is not opened\n"},
        {"dir.call(\"getDirName\", 0)", "Dir::getDirName(): directory is not opened\n"},
        {"dir.call(\"getNumFiles\")", "Dir::getNumFiles(): directory is not opened\n"},
        {"dir.call(\"getFileName\", 0)", "Dir::getFileName(): directory is not opened\n"},
    };
    // Each call gets a program of its own, so each comparison sees one error only. The missing
    // path leaves the new Dir closed without logging anything.
    for (const auto &c : cases) {
        std::string program = "int main() { int dir = new(\"Dir\", \"" + root +
                              "missing/\"); return " + c.call + "; }";
        EXPECT_EQ(run(program), std::string("error: ") + c.expected) << c.call;
    }
    // A Dir made without a path is closed too, and isOpened is the call that may be made in that
    // state without an error.
    EXPECT_EQ(run("int main() { int dir = new(\"Dir\"); return dir.call(\"isOpened\"); }"),
              "int: 0");
}

TEST_F(DirClass, NumbersOutsideTheListsAreErrors) {
    // root holds two directories and two files, so 0 and 1 are valid, 2 is the first number past
    // the end and -1 lies below the range.
    const char *calls[] = {"dir.call(\"getDirName\", 2)", "dir.call(\"getDirName\", -1)",
                           "dir.call(\"getFileName\", 2)"};
    const char *expected[] = {"Dir::getDirName(): bad number 2\n",
                              "Dir::getDirName(): bad number -1\n",
                              "Dir::getFileName(): bad number 2\n"};
    for (int i = 0; i < 3; i++) {
        std::string program = "int main() { int dir = new(\"Dir\", \"" + root + "\"); return " +
                              calls[i] + "; }";
        EXPECT_EQ(run(program), std::string("error: ") + expected[i]) << calls[i];
    }
}

// An Expression made by a script: the interpreter's record of its expression.
const Interpreter::ExpressionRecord &record(Interpreter &interpreter, int id) {
    // Ids count up in order of creation within a program. A removed expression keeps its record,
    // so its id can still be looked up.
    return interpreter.getExpressions()[id];
}

using ExpressionClass = LibraryClasses;

TEST_F(ExpressionClass, RunAssignsTheNamedParametersInOrder) {
    // The inner quotes belong to the text, because the block is pasted into the script as a string
    // literal. With 4 and 2 the result is 4 * 10 + 2 = 42; assigned the other way round it would
    // be 24.
    const char *block = "\"{ float a, b; return a * 10 + b; }\"";
    EXPECT_EQ(run(std::string("int main() { int e = new(\"Expression\", ") + block +
                  ", \"a,b\"); return e.call(\"run\", 4, 2); }"),
              "int: 42");
    // The number of arguments must equal the number of names. The error carries the count that was
    // passed, hence run_1.
    EXPECT_EQ(run(std::string("int main() { int e = new(\"Expression\", ") + block +
                  ", \"a,b\"); return e.call(\"run\", 4); }"),
              "error: Expression::run_1(): bad number of arguments\n");
    // The blank after the comma belongs to the second name, which the block does not know.
    EXPECT_EQ(run(std::string("int main() { int e = new(\"Expression\", ") + block +
                  ", \"a, b\"); return e.call(\"run\", 4, 2); }"),
              "error: Interpreter::setExpressionVariable(): unknown variable \" b\"\n");
}

TEST_F(ExpressionClass, EmptyNamesAreSkipped) {
    // Of ",,a," only "a" remains, so run takes a single argument: 6 + 1 is 7.
    EXPECT_EQ(run("int main() { int e = new(\"Expression\", \"{ int a; return a + 1; }\", "
                  "\",,a,\"); return e.call(\"run\", 6); }"),
              "int: 7");
    // A 0 in place of the names means no parameters, and run then refuses even one argument.
    EXPECT_EQ(run("int main() { int e = new(\"Expression\", \"2 + 3\", 0);"
                  " return e.call(\"run\"); }"),
              "int: 5");
    EXPECT_EQ(run("int main() { int e = new(\"Expression\", \"2 + 3\", 0);"
                  " return e.call(\"run\", 1); }"),
              "error: Expression::run_1(): bad number of arguments\n");
}

TEST_F(ExpressionClass, SourceThatDoesNotCompileGivesAnEmptyHandle) {
    // The parse error is logged while the object is being made, so run() reports it in place of
    // whatever isCompiled returned.
    EXPECT_EQ(run("int main() { int e = new(\"Expression\", \"2 +\", 0);"
                  " return e.call(\"isCompiled\"); }"),
              "error: Interpreter::parse_expression(): can't parse \"2 +\" expression\n");
    const struct {
        const char *call;
        const char *expected;
    } cases[] = {
        {"e.call(\"run\")", "Expression::run_0(): bad expression\n"},
        {"e.call(\"run\", 1, 2, 3, 4)", "Expression::run_4(): bad expression\n"},
        {"e.call(\"setName\", \"x\")", "Expression::setName(): bad expression\n"},
        {"e.call(\"getName\")", "Expression::getName(): bad expression\n"},
        {"e.call(\"isFunction\", \"f\", 0)", "Expression::isFunction(): bad expression\n"},
        {"e.call(\"getFunction\", \"f\", 0)", "Expression::getFunction(): bad expression\n"},
        {"e.call(\"isVariable\", \"a\")", "Expression::isVariable(): bad expression\n"},
        {"e.call(\"setVariable\", \"a\", 1)", "Expression::setVariable(): bad expression\n"},
        {"e.call(\"getVariable\", \"a\")", "Expression::getVariable(): bad expression\n"},
    };
    for (const auto &c : cases) {
        // The unclosed block can't compile. If isCompiled answered 1 after all, the script would
        // return before the tested call and the expected error would be missing.
        std::string program = "int main() { int e = new(\"Expression\", \"{\", 0); int c = "
                              "e.call(\"isCompiled\"); if (c) return -1; return " +
                              std::string(c.call) + "; }";
        std::string result = run(program);
        // The log starts with the parse error from making the object, so only its end, the message
        // of the tested call, is compared.
        EXPECT_EQ(result.substr(result.size() - std::string(c.expected).size()), c.expected)
            << c.call;
    }
    EXPECT_EQ(run("int main() { int e = new(\"Expression\", \"1\", 0);"
                  " return e.call(\"isCompiled\"); }"),
              "int: 1");
}

TEST_F(ExpressionClass, BlockVariablesFunctionsAndNameFromAScript) {
    // With n set to 20 the block returns 40, and n still reads 20 afterwards. Each "10" is two
    // answers side by side: n is a variable of the block and main isn't; twice exists with one
    // argument and not with two. The final 1 says that the function id is positive.
    EXPECT_EQ(run("string main() {\n"
                  "    int e = new(\"Expression\", \"{ int n; int twice(int x) { return x * 2; }"
                  " return twice(n); }\", 0);\n"
                  "    e.call(\"setName\", \"doubler\");\n"
                  "    e.call(\"setVariable\", \"n\", 20);\n"
                  "    int value = e.call(\"run\");\n"
                  "    int f = e.call(\"getFunction\", \"twice\", 1);\n"
                  "    return e.call(\"getName\") + \" \" + value + \" \" + e.call(\"getVariable\","
                  " \"n\") + \" \" + e.call(\"isVariable\", \"n\") + e.call(\"isVariable\", \"main\")"
                  " + \" \" + e.call(\"isFunction\", \"twice\", 1) + e.call(\"isFunction\", \"twice\","
                  " 2) + \" \" + (f > 0);\n"
                  "}\n"),
              "string: doubler 40 20 10 10 1");
    EXPECT_EQ(run("int main() { int e = new(\"Expression\", \"{ return 1; }\", 0);"
                  " return e.call(\"getFunction\", \"twice\", 1); }"),
              "error: Interpreter::getExpressionFunction(): can't find \"twice\" function with 1 "
              "arguments\n");
}

TEST_F(ExpressionClass, ErrorInsideTheExpressionLeavesTheScriptRunning) {
    // Each of the three calls logs its division by zero and the loop goes on, so the message
    // appears three times.
    EXPECT_EQ(run("int main() {\n"
                  "    int e = new(\"Expression\", \"{ int zero; return 1 / zero; }\", 0);\n"
                  "    int sum = 0;\n"
                  "    for (int i = 0; i < 3; i++) sum += e.call(\"run\") + 14;\n"
                  "    return sum;\n"
                  "}\n"),
              "error: Variable::div(): division by zero\nVariable::div(): division by zero\n"
              "Variable::div(): division by zero\n");
    // A failed expression must not leave values behind on the stack of the script that called it.
    EXPECT_EQ(interpreter.getStackDepth(), 0);
    log.clear();
    Variable ret;
    // Calls main() directly, because run() would return the errors instead of the value. Each
    // failed call counts as 0, so the sum is 3 * (0 + 14) = 42.
    interpreter.runFunction(ret, "main");
    EXPECT_EQ(ret.getInt(), 42);
}

TEST_F(ExpressionClass, DeletingTheObjectRemovesItsExpression) {
    EXPECT_EQ(run("int main() { int e = new(\"Expression\", \"1\", 0); int f = "
                  "new(\"Expression\", \"2\", 0); delete e; return f.call(\"run\"); }"),
              "int: 2");
    // Deleting e marks its record as removed but doesn't erase it, so the second expression keeps
    // id 1 and f still runs.
    ASSERT_EQ(interpreter.getExpressions().size(), 2);
    EXPECT_EQ(record(interpreter, 0).removed, 1);
    EXPECT_EQ(record(interpreter, 1).removed, 0);
}

// The save pair that the Expression class is registered with: id and names, nothing compiled.
TEST_F(ExpressionClass, SavedObjectKeepsItsIdAndNames) {
    // The second assignment leaves made referring to expression 1, so a restore that lost the id
    // and used 0 would run x - y and give -1 instead of 42.
    ASSERT_EQ(run("int made; void main() { made = new(\"Expression\", \"{ int x, y; return x - y; "
                  "}\", \"x,y\"); made = new(\"Expression\", \"{ int p, q; return p * q; }\", "
                  "\",p,,q\"); }"),
              "int: 0");
    // Keeps the interpreter entered for the rest of the test, since the calls on Expression below
    // come from C++ and not from a running script.
    Interpreter::Entry entry(&interpreter);
    Variable made = interpreter.getVariable("made");
    Expression *object =
        static_cast<Expression *>(made.getExternClassObject(typeInfo<Expression *>()));
    ASSERT_NE(object, nullptr);
    Buffer buffer;
    ExternClassSaveState(&buffer, object);
    // Four bytes for the id, four for the number of names, then 4 + 2 for each of "p" and "q", 20
    // in all. The empty names in ",p,,q" are not saved.
    EXPECT_EQ(buffer.getSize(), 4 + 4 + (4 + 2) + (4 + 2));

    // Writing left the position at the end; reading has to begin at the start.
    buffer.seekSet(0);
    // The restored object belongs to the caller. It refers to the existing expression by its id,
    // so it runs without compiling: p = 6 and q = 7 give 42.
    std::unique_ptr<Expression> restored(ExternClassRestoreState<Expression>(&buffer));
    EXPECT_EQ(restored->isCompiled(), 1);
    Variable a, b;
    a.setInt(6);
    b.setInt(7);
    EXPECT_EQ(restored->run_2(a, b).getInt(), 42);

    Buffer truncated;
    // Id 1 and a count of two names, but only one name follows, so the restore runs out of data
    // and throws.
    truncated.writeInt(1);
    truncated.writeInt(2);
    truncated.writeString("p");
    truncated.seekSet(0);
    try {
        delete ExternClassRestoreState<Expression>(&truncated);
        ADD_FAILURE() << "a truncated object restored";
    } catch (const char *text) {
        EXPECT_STREQ(text, "ExternClassRestoreState(): can't restore object state\n");
    }
    // The failed restore had already been given id 1, yet it must not remove that expression.
    EXPECT_EQ(record(interpreter, 1).removed, 0);
    // Destroying the restored object does mark the record removed, the same record that the
    // script's made refers to.
    restored.reset();
    EXPECT_EQ(record(interpreter, 1).removed, 1);
}

} // namespace
