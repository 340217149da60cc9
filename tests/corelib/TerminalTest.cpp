// The line editor driven key by key through a pseudo-terminal, its screen output replayed on a
// small screen model, the tty's settings around it, and the real thing under tmux.

#include "corelib/Terminal.h"
#include "tests/support/DefaultSignals.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

/* Standard input becomes the slave side of a fresh pseudo-terminal and standard output a pipe,
 * until the object ends. Nothing may report a test failure meanwhile: the report would go to
 * the pipe. Tests therefore collect what they need and check it afterwards.
 */
class Redirection {
public:
    // The order matters here. The tty's mode is read before any Terminal can change it, and stdio
    // is flushed before descriptor 1 is replaced; text still buffered would otherwise land in the
    // pipe and be taken for the editor's output.
    Redirection() {
        openpty(&master, &slave, nullptr, nullptr, nullptr);
        tcgetattr(slave, &original);
        // Without O_NONBLOCK takeOutput would hang on an empty pipe: this object holds the write
        // end open itself, so read would never report end of file.
        pipe2(output, O_NONBLOCK);
        fflush(stdout);
        saved_input = dup(STDIN_FILENO);
        saved_output = dup(STDOUT_FILENO);
        dup2(slave, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
    }
    // dup2 replaces the target descriptor whether it is open or not, so this also restores
    // standard input after a test has closed it.
    ~Redirection() {
        dup2(saved_input, STDIN_FILENO);
        dup2(saved_output, STDOUT_FILENO);
        for (int fd : {saved_input, saved_output, master, slave, output[0], output[1]})
            close(fd);
    }

    // Types bytes and waits until the tty passes all of them on, so update sees the whole key.
    void type(const std::string &bytes) {
        write(master, bytes.data(), bytes.size());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int pending = 0;
        // FIONREAD counts everything unread on the slave, not just these bytes, so earlier keys
        // must have been read for the wait to mean anything; the tests call update after each key.
        // In canonical mode only finished lines count, and bytes without a line end would wait out
        // the whole deadline.
        while (ioctl(slave, FIONREAD, &pending) == 0 && pending < int(bytes.size()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }

    int pendingInput() const {
        int pending = 0;
        ioctl(slave, FIONREAD, &pending);
        return pending;
    }

    std::string takeOutput() {
        std::string text;
        char buffer[256];
        ssize_t size;
        // An empty pipe makes read return -1, which ends the loop like an end of file would.
        while ((size = read(output[0], buffer, sizeof(buffer))) > 0)
            text.append(buffer, size_t(size));
        return text;
    }

    termios mode() const {
        termios current;
        tcgetattr(slave, &current);
        return current;
    }

    int master, slave;
    termios original;

private:
    int output[2];
    int saved_input, saved_output;
};

// Control flags and line speeds are left out of the comparison.
bool sameMode(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           memcmp(a.c_cc, b.c_cc, sizeof(a.c_cc)) == 0;
}

// Raw here means no line buffering and no echo, but ISIG must stay on: Ctrl-C still has to raise
// SIGINT, which the tmux test relies on.
bool isRaw(const termios &mode) {
    return (mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_lflag & ISIG) != 0;
}

/* What a terminal shows for the editor's output: printable bytes overwrite, "\n" starts a new
 * row, and ESC [ n D and ESC [ n C move the cursor. A move before column 0 is a fault.
 */
struct Screen {
    // Starts with one empty row, so rows.back() is valid before the first newline.
    std::vector<std::string> rows{""};
    int column = 0;
    bool fault = false;

    void feed(const std::string &text) {
        for (size_t i = 0; i < text.size(); i++) {
            if (text[i] == '\n') {
                rows.emplace_back();
                column = 0;
            } else if (text[i] == '\x1b') {
                // With "\x1b[3D" at column 5, atoi starts after the bracket, reads 3 and stops at
                // D, so the column becomes 2. Setting i to the letter makes the loop continue
                // behind the sequence. A move without a number counts as 0.
                size_t end = text.find_first_of("CD", i);
                int count = atoi(text.c_str() + i + 2);
                column += text[end] == 'C' ? count : -count;
                // Accumulated with |=, so a later valid move cannot hide an earlier fault.
                fault |= column < 0 || text[i + 1] != '[';
                i = end;
            } else {
                std::string &row = rows.back();
                // The cursor may stand beyond the text after a move to the right; the gap is
                // filled with blanks. Writing at column 4 of "ab" first makes the row five
                // characters long.
                if (int(row.size()) <= column)
                    row.resize(size_t(column) + 1, ' ');
                row[size_t(column++)] = text[i];
            }
        }
    }

    // The model knows no erase sequence, so removed text can only vanish under blanks, and
    // trailing blanks are therefore dropped. A typed blank at the end is dropped too: "ap " reads
    // as "ap" while the column is 3. For a row of blanks find_last_not_of gives npos, npos + 1 is
    // 0, and the whole row goes.
    std::string current() const {
        std::string row = rows.back();
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
};

void completeFruit(const char *word, int length, Vector<String> &completions) {
    for (const char *fruit : {"apple", "apricot"}) {
        // Only the first length bytes of the word are compared: "ap" offers both fruits, "app"
        // only apple, and "apples" neither, because the comparison then reaches the end of
        // "apple".
        if (strncmp(fruit, word, size_t(length)) == 0)
            completions.append(fruit);
    }
}

// Each string is one key press and must be typed whole, since an escape sequence split over two
// updates would be a different input.
const std::string UP = "\x1b[A", DOWN = "\x1b[B", RIGHT = "\x1b[C", LEFT = "\x1b[D";
const std::string HOME = "\x1b[H", END = "\x1b[F", TAB = "\t", ENTER = "\r", BACKSPACE = "\x7f";

struct EditCase {
    const char *name;
    std::vector<std::string> keys;
    // The finished lines that update handed back, in order.
    std::vector<std::string> lines;
    // The row being edited and where the screen cursor stands after the last key.
    const char *shown;
    int column;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const EditCase &c, std::ostream *os) {
    *os << c.name;
}

struct EditResult {
    std::vector<std::string> lines;
    Screen screen;
};

EditResult edit(const std::vector<std::string> &keys) {
    EditResult result;
    {
        // Declared before the terminal and so destroyed after it: the terminal still finds the
        // pseudo-terminal on standard input when it goes. The result lives outside the block, so
        // it can be checked once the real output is back.
        Redirection tty;
        Terminal terminal;
        terminal.init();
        terminal.setCallback(new TerminalCallbackFunction(completeFruit));
        for (const std::string &key : keys) {
            tty.type(key);
            if (const char *line = terminal.update())
                result.lines.emplace_back(line);
        }
        // The output is read only once, after the last key, so everything a case prints has to fit
        // into the pipe's buffer.
        result.screen.feed(tty.takeOutput());
    }
    return result;
}

class TerminalEdit : public testing::TestWithParam<EditCase> {};

TEST_P(TerminalEdit, ReturnsLinesAndShowsTheEditedRow) {
    const EditCase &c = GetParam();
    EditResult result = edit(c.keys);
    EXPECT_EQ(result.lines, c.lines);
    EXPECT_EQ(result.screen.current(), c.shown);
    EXPECT_EQ(result.screen.column, c.column);
    EXPECT_FALSE(result.screen.fault);
}

// Some cases traced: in BackspaceInside, Left puts the cursor at 2 behind "ab", and Backspace
// removes the b, leaving "ac" with the cursor at 1. In TabKeepsTail the third Tab wraps from
// apricot to the shorter apple, so leftovers of the longer word must be blanked and the tail "
// xyz" redrawn, with the cursor at 5, behind the word. In TypingEndsCompletion the s turns the
// candidate into the new word "apples", which matches no fruit. An empty line is neither handed
// back nor kept in the history.
INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalEdit,
    testing::Values(
        EditCase{"InsertBeforeCursor", {"a", "b", LEFT, "x", ENTER}, {"axb"}, "", 0},
        EditCase{"UpRecallsHistory", {"a", "b", LEFT, "x", ENTER, UP}, {"axb"}, "axb", 3},
        EditCase{"EmptyLineIsNotHistory", {ENTER, UP, "z", ENTER}, {"z"}, "", 0},
        EditCase{"UpStopsAtOldest", {"o", ENTER, "t", ENTER, UP, UP, UP}, {"o", "t"}, "o", 1},
        EditCase{"DownReturnsToNewer", {"o", ENTER, "t", ENTER, UP, UP, DOWN}, {"o", "t"}, "t", 1},
        EditCase{"DownPastNewestEmpties", {"o", ENTER, "x", "y", DOWN, ENTER}, {"o"}, "", 0},
        EditCase{"BackspaceInside", {"a", "b", "c", LEFT, BACKSPACE}, {}, "ac", 1},
        EditCase{"BackspaceAtStartDoesNothing", {"a", HOME, "\b", ENTER}, {"a"}, "", 0},
        EditCase{"HomeThenInsert", {"b", "c", HOME, "a"}, {}, "abc", 1},
        EditCase{"EndAfterHome", {"a", "b", HOME, END, "c"}, {}, "abc", 3},
        EditCase{"RightRewritesPassedByte", {"a", "b", HOME, RIGHT, "x"}, {}, "axb", 2},
        EditCase{"RightStopsAtEnd", {"a", RIGHT, "b"}, {}, "ab", 2},
        EditCase{"LeftStopsAtStart", {"a", LEFT, LEFT, "b"}, {}, "ba", 1},
        EditCase{"OtherKeySequences",
                 {"b", "\x1bOH", "a", "\x1b[4~", "c", "\x1b[1~", "\n"},
                 {"abc"},
                 "",
                 0},
        EditCase{
            "ControlAndEscapeIgnored", {"a", "\x01", "\x1b", "\x1b[5~", "b", ENTER}, {"ab"}, "", 0},
        EditCase{"TabCyclesCandidates", {"a", "p", TAB}, {}, "apple", 5},
        EditCase{"SecondTabShowsNext", {"a", "p", TAB, TAB}, {}, "apricot", 7},
        EditCase{"ThirdTabWraps", {"a", "p", TAB, TAB, TAB, ENTER}, {"apple"}, "", 0},
        EditCase{"TabKeepsTail",
                 {"a", "p", " ", "x", "y", "z", HOME, RIGHT, RIGHT, TAB, TAB, TAB},
                 {},
                 "apple xyz",
                 5},
        EditCase{"TypingEndsCompletion", {"a", "p", TAB, "s", TAB}, {}, "apples", 6},
        EditCase{"WordAfterBlank", {"x", " ", "a", "p", TAB}, {}, "x apple", 7},
        EditCase{"NoWordNoCompletion", {"a", "p", " ", TAB}, {}, "ap", 3},
        EditCase{"UnknownWordNoCompletion", {"z", "z", TAB, "y"}, {}, "zzy", 3}),
    [](const testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

TEST(Terminal, UpdateWithoutInitReadsNothing) {
    const char *line;
    int pending;
    {
        Redirection tty;
        Terminal terminal;
        // The tty is still in canonical mode, so the return is needed: it finishes the line, and
        // only then does FIONREAD report the two bytes.
        tty.type("a\r");
        line = terminal.update();
        pending = tty.pendingInput();
    }
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(pending, 2);
}

TEST(Terminal, InitFailsWithoutStandardInput) {
    int initialised;
    const char *line;
    {
        Redirection tty;
        // Descriptor 0 stays closed until the Redirection ends, so both calls below run without
        // any standard input.
        close(STDIN_FILENO);
        Terminal terminal;
        initialised = terminal.init();
        line = terminal.update();
    }
    EXPECT_EQ(initialised, 0);
    EXPECT_EQ(line, nullptr);
}

TEST(Terminal, WithoutCallbackTabDoesNothing) {
    std::string output;
    {
        Redirection tty;
        Terminal terminal;
        terminal.init();
        for (const char *key : {"a", "p", "\t"}) {
            tty.type(key);
            terminal.update();
        }
        output = tty.takeOutput();
    }
    EXPECT_EQ(output, "ap");
}

TEST(Terminal, PrintfWritesTheFormattedText) {
    std::string output;
    {
        Redirection tty;
        Terminal terminal;
        terminal.init();
        // 2.50 has four characters, so the width of 5 adds one blank. The output is a pipe, hence
        // no tty turns the newline into a carriage return and newline.
        terminal.printf("%d %s|%5.2f\n", 42, "lines", 2.5);
        output = tty.takeOutput();
    }
    EXPECT_EQ(output, "42 lines| 2.50\n");
}

TEST(Terminal, RawWhileInitialisedRestoredByTheLastOne) {
    termios original, first, both, second, after;
    {
        Redirection tty;
        original = tty.original;
        auto *one = new Terminal();
        auto *two = new Terminal();
        one->init();
        first = tty.mode();
        two->init();
        both = tty.mode();
        // The terminal that was initialised first goes first. The mode must stay raw for the other
        // one, whose end must then bring back the original mode and not the raw mode it found at
        // its own init.
        delete one;
        second = tty.mode();
        delete two;
        after = tty.mode();
    }
    EXPECT_TRUE(isRaw(first));
    EXPECT_TRUE(sameMode(first, both));
    EXPECT_TRUE(sameMode(first, second));
    EXPECT_FALSE(isRaw(original));
    EXPECT_TRUE(sameMode(original, after));
}

// The child dies of the signal; the tty it shared with us must be back in its old mode.
TEST(Terminal, FatalSignalRestoresTheTty) {
    // The fast style only forks, so the child works on the very slave opened below. The threadsafe
    // style would run the test again in a new process with a pseudo-terminal of its own, and the
    // parent would look at a tty that the child never touched.
    GTEST_FLAG_SET(death_test_style, "fast");
    // A signal the runner was started to ignore would end no child.
    DefaultSignals defaults;
    for (int signal : {SIGTERM, SIGINT, SIGABRT}) {
        SCOPED_TRACE(signal);
        int master, slave;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios original;
        tcgetattr(slave, &original);
        // The child ends with code 3 if init did not make the tty raw. Without that check an init
        // that changes nothing would pass, because the mode would be equal before and after. Only
        // the child's standard input is replaced.
        EXPECT_EXIT(
            {
                dup2(slave, STDIN_FILENO);
                Terminal terminal;
                terminal.init();
                termios mode;
                tcgetattr(slave, &mode);
                if (!isRaw(mode))
                    _exit(3);
                raise(signal);
            },
            testing::KilledBySignal(signal), "");
        termios after;
        tcgetattr(slave, &after);
        EXPECT_TRUE(sameMode(original, after));
        close(master);
        close(slave);
    }
}

/* tmux: the demo on a real tty. It ends once through "quit", with the terminal still open,
 * and once through Ctrl-C; after each, the script shows whether the tty was left raw.
 */
class Tmux {
public:
    // The process id in the socket name gives each test process a tmux server of its own, so
    // kill-server ends no other session.
    Tmux() : socket("velorin-terminal-" + std::to_string(getpid())) {}
    ~Tmux() { run({"kill-server"}); }

    // Runs tmux with the arguments and returns what it printed.
    std::string run(std::vector<std::string> args) {
        // The options have to precede the tmux command. The empty configuration keeps the user's
        // key bindings and settings out of the test.
        args.insert(args.begin(), {"tmux", "-f", "/dev/null", "-L", socket});
        return runProgram(std::move(args)).output;
    }

    std::string pane() { return run({"capture-pane", "-p", "-t", "demo"}); }

    // Waits until the pane shows the text `count` times; returns the pane as it then stands.
    std::string waitFor(const std::string &text, int count = 1) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        std::string shown;
        // Looks at least once. When the time runs out the last pane is returned without an error,
        // so it is the caller's comparison that fails and shows it.
        do {
            shown = pane();
            int found = 0;
            for (size_t at = shown.find(text); at != std::string::npos;
                 at = shown.find(text, at + 1))
                found++;
            if (found >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return shown;
    }

    std::string socket;
};

std::string demoPath() {
    char self[4096];
    // readlink adds no terminator and returns -1 on failure, so the length is passed on
    // explicitly, with 0 for a failure.
    ssize_t size = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, size_t(size > 0 ? size : 0));
    // The demo is expected beside the test binary: "/b/tests/run" gives "/b/tests/terminal_demo".
    // Without a slash, npos + 1 is 0 and the bare name remains.
    return path.substr(0, path.rfind('/') + 1) + "terminal_demo";
}

TEST(Terminal, DrivenThroughTmux) {
    ProcessResult version = runProgram({"tmux", "-V"});
    ASSERT_EQ(version.status, 0) << version.output;
    std::string script = testing::TempDir() + "terminal_demo_" + std::to_string(getpid()) + ".sh";
    {
        std::ofstream file(script);
        // The trap lets the shell survive Ctrl-C and go on to report. A trapped signal, unlike an
        // ignored one, is back at its default in started programs, so the demo still dies of it
        // and the status is 128 + 2 = 130. stty prints a minus before a setting that is off. The
        // final sleep keeps the session, and with it the pane, alive until it has been read.
        file << "trap : INT\n"
                "report() {\n"
                "  echo \"status $?\"\n"
                "  if stty -a | grep -qE -- '(^| )-(icanon|echo)( |$)'; then echo RAW;\n"
                "  else echo COOKED; fi\n"
                "}\n"
             << "'" << demoPath() << "'; report\n"
             << "'" << demoPath() << "'; report\n"
             << "sleep 60\n";
    }
    Tmux tmux;
    // capture-pane returns the visible rows only; 30 rows hold the whole dialogue without
    // scrolling.
    tmux.run({"new-session", "-d", "-s", "demo", "-x", "80", "-y", "30", "sh " + script});
    tmux.waitFor("ready");
    tmux.run({"send-keys", "-t", "demo", "a", "b", "Left", "x", "Enter"});
    tmux.waitFor("line: axb");
    tmux.run({"send-keys", "-t", "demo", "Up", "Enter"});
    // The first answer is still on the pane, so only a second occurrence proves that the recalled
    // line arrived.
    tmux.waitFor("line: axb", 2);
    tmux.run({"send-keys", "-t", "demo", "a", "p", "Tab", "Tab", "Enter"});
    tmux.waitFor("line: apricot");
    tmux.run({"send-keys", "-t", "demo", "q", "u", "i", "t", "Enter"});
    // The second "ready" means that the next demo has the tty; an earlier Ctrl-C could hit the
    // shell or the first demo instead.
    tmux.waitFor("ready", 2);
    tmux.run({"send-keys", "-t", "demo", "C-c"});
    std::string shown = tmux.waitFor("COOKED", 2);
    unlink(script.c_str());
    EXPECT_EQ(shown.substr(0, shown.find("status 130")),
              "ready\naxb\nline: axb\naxb\nline: axb\napricot\nline: apricot\nquit\nline: quit\n"
              "status 0\nCOOKED\nready\n");
    EXPECT_NE(shown.find("status 130\nCOOKED\n"), std::string::npos) << shown;
}

} // namespace
