// The system and time functions of the core library called from scripts: starting programs
// without a shell, the environment, files and directories in a temporary tree, the engine's
// preprocessor over a file, the clock and the errors of the date language. The calendar
// fields themselves are checked against Python with a fixed time zone (library_oracle.py).

#include "tests/script/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test works inside a temporary folder of its own, which is also the current directory.
class LibrarySystem : public LibraryFixture {
protected:
    // mkdtemp replaces the six X in place, so pattern then holds the real folder name. The closing
    // slash lets tests write root + "name", and the old directory is saved before it is left.
    void SetUp() override {
        std::string pattern = testing::TempDir() + "library-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        previous = fs::current_path();
        fs::current_path(root);
    }
    // The folder is left before it is deleted. This also undoes a chdir() made by a script in the
    // test.
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(root);
    }

    // The exit code system() gives for a command line.
    int system(const std::string &command) {
        // The command arrives as an argument of main instead of being pasted into the source, so
        // its quotes and backslashes need no script escapes.
        EXPECT_EQ(interpreter.compile("int main(string c) { return system(c); }", "system.cpp"), 1);
        Variable ret;
        interpreter.runFunction(ret, "main", 1, "string", command.c_str());
        EXPECT_EQ(log.errors, "");
        return ret.getIntSafe();
    }

    std::string root;
    fs::path previous;
};

TEST_F(LibrarySystem, SystemRunsTheProgramWithoutAShellAndWaits) {
    // "$#" counts the words after the name "sh": a, "b c" and two empty ones make 4, so empty
    // quotes are still arguments. A backslash escapes a quote or another backslash, but stays in
    // x\y. A program ended by a signal gives 128 plus its number. One that can't be started gives
    // 0, the same as success.
    static const struct {
        const char *command;
        int code;
    } cases[] = {
        {"/bin/false", 1},
        {"/bin/true", 0},
        {"sh -c 'exit 3'", 3},
        {"sh -c \"exit 4\"", 4},
        {"  sh\t-c   'exit $#' sh a \"b c\" '' \"\"", 4},
        // Without a shell, "&&" and "true" are only arguments of the first program.
        {"/bin/sh -c \"exit 7\" && true", 7},
        {"sh -c 'test \"$1\" = \"a\\\"b\" && test \"$2\" = \"c\\\\\\\\\" && exit 5' sh a\\\"b "
         "\"c\\\\\\\\\"",
         5},
        {"sh -c 'test \"$1\" = \"x\\\\y\" && exit 6' sh x\\y", 6},
        {"sh -c 'kill -TERM $$'", 128 + 15},
        {"velorin-no-such-program", 0},
        {"", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(system(c.command), c.code) << c.command;
    }
    // The file is written only after the sleep, so it exists here only if system() waited for the
    // program to end.
    EXPECT_EQ(system("sh -c 'sleep 0.1; echo done > written'"), 0);
    EXPECT_TRUE(fs::exists(root + "written"));
    // Here ">" and "redirected" are plain arguments of the program, so no file appears.
    EXPECT_EQ(system("/bin/true > redirected"), 0);
    EXPECT_FALSE(fs::exists(root + "redirected"));
}

TEST_F(LibrarySystem, EnvironmentVariables) {
    // The value has bytes outside ASCII, which have to come back unchanged. An unset variable
    // reads as an empty string.
    setenv("VELORIN_LIBRARY_TEST", "v\xc3\xa9", 1);
    unsetenv("VELORIN_LIBRARY_UNSET");
    EXPECT_EQ(evaluate("getenv(\"VELORIN_LIBRARY_TEST\")"), "string: \"v\xc3\xa9\"");
    EXPECT_EQ(evaluate("getenv(\"VELORIN_LIBRARY_UNSET\")"), "string: \"\"");
}

TEST_F(LibrarySystem, DirectoriesAndFiles) {
    // The rows build on each other, so their order matters. With 1 as second argument mkdir makes
    // missing parents and rmdir removes emptied ones: after rmdir("a/b/c", 1) even "a" is gone,
    // hence 10. Plain mkdir("x/y") fails while "x" is missing, and rmdir("x") fails while "x/y" is
    // in it.
    static const ExpressionCase cases[] = {
        {"mkdir(\"a/b/c\", 1)", "int: 1"},
        {"is_dir(\"a\") + is_dir(\"a/b\") + is_dir(\"a/b/c/\") + is_dir(\"a\\\\\")", "int: 4"},
        {"mkdir(\"x/y\")", "int: 0"},
        {"mkdir(\"x/y/\", 1) * 10 + is_dir(\"x/y\")", "int: 11"},
        {"mkdir(\"a\")", "int: 0"},
        {"is_file(\"a\") + is_dir(\"missing\") + is_file(\"missing\")", "int: 0"},
        {"rmdir(\"a/b/c\", 1) * 10 + is_dir(\"a\")", "int: 10"},
        {"rmdir(\"x\")", "int: 0"},
        {"rmdir(\"x/y\") * 10 + rmdir(\"x\")", "int: 11"},
        {"get_mtime(\"missing\")", "long: -1"},
        {"remove(\"missing\") + rename(\"missing\", \"other\")", "int: 0"},
    };
    check(cases, std::size(cases));
    // A parent that is not empty stays, and the result is that of its removal.
    fs::create_directories(root + "p/q");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // script looks.
    std::ofstream(root + "p/keep") << "keep";
    // "p/q" is removed but "p" is not, so the sum is 0 * 10 + 0 * 2 + 1 = 1.
    EXPECT_EQ(evaluate("rmdir(\"p/q\", 1) * 10 + is_dir(\"p/q\") * 2 + is_dir(\"p\")"), "int: 1");
    struct stat info {};
    ASSERT_EQ(stat((root + "p/keep").c_str(), &info), 0);
    EXPECT_EQ(evaluate("get_mtime(\"p/keep\")"), "long: " + std::to_string(info.st_mtime));
    // The terms run from left to right: the file is seen, then renamed, then seen under its new
    // name, 100 + 10 + 1.
    EXPECT_EQ(evaluate("is_file(\"p/keep\") * 100 + rename(\"p/keep\", \"p/kept\") * 10\n"
                       "+ is_file(\"p/kept\")"),
              "int: 111");
    // remove() fails on the directory, which still holds "kept", then deletes the file: 0 * 10 +
    // 1.
    EXPECT_EQ(evaluate("remove(\"p\") * 10 + remove(\"p/kept\")"), "int: 1");
    EXPECT_EQ(evaluate("chdir(\"p\")"), "int: 1");
    // The temporary path may lead through symbolic links, so it is resolved before the comparison.
    EXPECT_EQ(fs::current_path(), fs::canonical(root + "p"));
    EXPECT_EQ(evaluate("chdir(\"missing\")"), "int: 0");
}

TEST_F(LibrarySystem, PreprocessorReadsAFileWithDefines) {
    std::ofstream(root + "choice.h") << "\n\n#ifdef X\na\n#else\nb\n#endif\n";
    // Index 0 means that the chosen branch is the first thing in the output: no blank lines or
    // directives are left before it.
    EXPECT_EQ(evaluate("strchr(preprocessor(\"choice.h\", \"X\"), 'a')"), "int: 0");
    EXPECT_EQ(evaluate("strchr(preprocessor(\"choice.h\"), 'b')"), "int: 0");
    EXPECT_EQ(evaluate("preprocessor(\"missing.h\")"),
              "error: preprocessor(): can't open \"missing.h\" file\n");
    std::ofstream(root + "broken.h") << "#if\n";
    EXPECT_NE(evaluate("preprocessor(\"broken.h\")")
                  .find("preprocessor(): can't parse \"broken.h\" file\n"),
              std::string::npos);
}

TEST_F(LibrarySystem, ClockAndCalendar) {
    // The script's time must lie between two readings of the C clock, one taken before the call
    // and one after.
    long long before = std::time(nullptr);
    Variable ret;
    ASSERT_EQ(interpreter.compile("long main() { return time(); }", "time.cpp"), 1);
    interpreter.runFunction(ret, "main");
    ASSERT_EQ(ret.getType(), Variable::LONG);
    EXPECT_GE(ret.getLong(), before);
    EXPECT_LE(ret.getLong(), std::time(nullptr));
    // "%a%b" gives two names of three letters. As in format, a large width stops at 1023
    // characters.
    static const ExpressionCase cases[] = {
        {"is_double(clock()) * 10 + (clock() >= 0.0)", "int: 11"},
        {"usleep(999)", "int: 0"},
        {"date(0)", "string: \"\""},
        {"date(\"%% 100%%\")", "string: \"% 100%\""},
        {"strlen(date(\"%a%b\"))", "int: 6"},
        {"strlen(date(\"%2000Y\"))", "int: 1023"},
        {"date(\"%Y-%\")", "error: date_func(): bad format \"%Y-%\"\n"},
        {"date(\"%x\")", "error: date_func(): unknown format \"x\" in \"%x\" string\n"},
    };
    check(cases, std::size(cases));
}

} // namespace
