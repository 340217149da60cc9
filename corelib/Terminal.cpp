// The line editor over termios raw mode, and the process-wide record that puts the tty back.

#include "corelib/Terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

struct TerminalHandles {
    int input;
    int output;
    // Whether this terminal is one of the users of raw mode.
    int raw;
};

namespace {

/* Raw mode belongs to the process, not to one terminal: the tty has one set of settings, and a
 * crash must be able to put them back from a signal handler. The first terminal to start saves
 * the settings; the last one to end restores them.
 */
constexpr int FATAL_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGABRT,
                                 SIGBUS, SIGFPE, SIGSEGV, SIGTERM};
constexpr int NUM_FATAL_SIGNALS = sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]);

int raw_users = 0;
int raw_fd = -1;
termios raw_saved;
volatile sig_atomic_t raw_active = 0;
struct sigaction terminal_previous_actions[NUM_FATAL_SIGNALS];
int exit_hook = 0;

// Only async-signal-safe calls: it runs from signal handlers.
void restoreTty() {
    if (raw_active) {
        tcsetattr(raw_fd, TCSANOW, &raw_saved);
        raw_active = 0;
    }
}

void onExit() {
    restoreTty();
}

// The previous handler takes over again and sees the signal as if we had never been there.
void onFatalSignal(int signal) {
    restoreTty();
    for (int i = 0; i < NUM_FATAL_SIGNALS; i++) {
        if (FATAL_SIGNALS[i] == signal)
            sigaction(signal, &terminal_previous_actions[i], nullptr);
    }
    raise(signal);
}

void installHandlers() {
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < NUM_FATAL_SIGNALS; i++) {
        sigaction(FATAL_SIGNALS[i], nullptr, &terminal_previous_actions[i]);
        // An ignored signal ends nothing, so there is nothing to restore for it.
        if (terminal_previous_actions[i].sa_handler != SIG_IGN)
            sigaction(FATAL_SIGNALS[i], &action, nullptr);
    }
}

// A handler installed after ours stays: it chose to own the signal.
void removeHandlers() {
    for (int i = 0; i < NUM_FATAL_SIGNALS; i++) {
        struct sigaction current;
        sigaction(FATAL_SIGNALS[i], nullptr, &current);
        if (current.sa_handler == onFatalSignal)
            sigaction(FATAL_SIGNALS[i], &terminal_previous_actions[i], nullptr);
    }
}

// Keys arrive as bytes, without line buffering or echo. Signals from the keyboard stay on, so
// Ctrl-C still interrupts the program, and output processing stays on, so "\n" starts a line.
int enterRawMode(int fd) {
    if (raw_users > 0) {
        raw_users++;
        return 1;
    }
    termios mode;
    if (tcgetattr(fd, &mode) != 0)
        return 0;
    raw_saved = mode;
    raw_fd = fd;
    mode.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    mode.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    installHandlers();
    if (!exit_hook)
        exit_hook = atexit(onExit) == 0;
    raw_active = 1;
    tcsetattr(fd, TCSANOW, &mode);
    raw_users = 1;
    return 1;
}

void leaveRawMode() {
    if (--raw_users > 0)
        return;
    restoreTty();
    removeHandlers();
}

int isOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

int terminalIsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The rest of an escape sequence follows its introducer at once; this bounds the wait for
// bytes that the tty has not passed on yet.
constexpr int SEQUENCE_WAIT_MS = 10;
constexpr int MAX_SEQUENCE_BYTES = 16;

// The next input byte, or -1 when none arrives within timeout milliseconds.
int readByte(int fd, int timeout) {
    pollfd request = {fd, POLLIN, 0};
    if (poll(&request, 1, timeout) <= 0 || (request.revents & POLLIN) == 0)
        return -1;
    unsigned char c;
    return read(fd, &c, 1) == 1 ? c : -1;
}

} // namespace

Terminal::Terminal()
    : cursor(0), mark(0), completion_index(0), completion_start(0), callback(nullptr),
      handles(nullptr) {}

Terminal::~Terminal() {
    delete callback;
    if (handles && handles->raw)
        leaveRawMode();
    delete handles;
}

int Terminal::init() {
    if (handles)
        return 1;
    if (!isOpen(STDIN_FILENO) || !isOpen(STDOUT_FILENO))
        return 0;
    handles = new TerminalHandles{STDIN_FILENO, STDOUT_FILENO, 0};
    handles->raw = enterRawMode(STDIN_FILENO);
    return 1;
}

void Terminal::setCallback(TerminalCallbackBase *c) {
    delete callback;
    callback = c;
}

void Terminal::printf(const char *format, ...) {
    StringStack<256> text;
    va_list args;
    va_start(args, format);
    text.vprintf(format, args);
    va_end(args);
    write(text.get(), text.size());
}

const char *Terminal::update() {
    if (!handles)
        return nullptr;
    int key = read_key();
    if (key == KEY_NONE)
        return nullptr;
    if (key != KEY_TAB)
        completions.clear();
    switch (key) {
    case KEY_UP:
        if (mark > 0)
            showHistory(mark - 1);
        break;
    case KEY_DOWN:
        if (mark < history.size() - 1) {
            showHistory(mark + 1);
        } else {
            mark = history.size();
            eraseLine();
            line.clear();
            cursor = 0;
        }
        break;
    case KEY_LEFT:
        if (cursor > 0) {
            cursor--;
            moveBack(1);
        }
        break;
    case KEY_RIGHT:
        if (cursor < line.size())
            write(line.get() + cursor++, 1);
        break;
    case KEY_HOME:
        moveBack(cursor);
        cursor = 0;
        break;
    case KEY_END:
        write(line.get() + cursor, line.size() - cursor);
        cursor = line.size();
        break;
    case KEY_BACKSPACE:
        backspace();
        break;
    case KEY_TAB:
        complete();
        break;
    case KEY_RETURN:
        return finishLine();
    default:
        insert(static_cast<char>(key));
    }
    return nullptr;
}

// Other control bytes are dropped: their values would collide with the editor's key codes.
int Terminal::read_key() {
    int c = readByte(handles->input, 0);
    switch (c) {
    case 0x7f:
    case '\b':
        return KEY_BACKSPACE;
    case '\t':
        return KEY_TAB;
    case '\r':
    case '\n':
        return KEY_RETURN;
    case 0x1b:
        return read_escape();
    default:
        return c < 0x20 ? KEY_NONE : c;
    }
}

// Escape alone is a key of its own (none to the editor), as is Alt with a key; the sequences
// of the cursor keys come as ESC [ or ESC O, optional numbers, and a final byte.
int Terminal::read_escape() {
    int c = readByte(handles->input, 0);
    if (c != '[' && c != 'O')
        return KEY_NONE;
    int number = 0;
    for (int i = 0; i < MAX_SEQUENCE_BYTES; i++) {
        c = readByte(handles->input, SEQUENCE_WAIT_MS);
        if (c < 0)
            return KEY_NONE;
        if (c >= '0' && c <= '9' && number < 1000)
            number = number * 10 + (c - '0');
        if (c < 0x40 || c > 0x7e)
            continue;
        switch (c) {
        case 'A':
            return KEY_UP;
        case 'B':
            return KEY_DOWN;
        case 'C':
            return KEY_RIGHT;
        case 'D':
            return KEY_LEFT;
        case 'H':
            return KEY_HOME;
        case 'F':
            return KEY_END;
        case '~':
            return number == 1 || number == 7 ? KEY_HOME
                                              : (number == 4 || number == 8 ? KEY_END : KEY_NONE);
        default:
            return KEY_NONE;
        }
    }
    return KEY_NONE;
}

void Terminal::write(const char *text, int size) {
    if (!handles)
        return;
    while (size > 0) {
        ssize_t written = ::write(handles->output, text, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<int>(written);
    }
}

void Terminal::moveBack(int columns) {
    if (columns <= 0)
        return;
    char sequence[32];
    write(sequence, snprintf(sequence, sizeof(sequence), "\x1b[%dD", columns));
}

void Terminal::writeBlanks(int count) {
    static const char blanks[] = "                                ";
    constexpr int chunk = sizeof(blanks) - 1;
    for (; count > chunk; count -= chunk)
        write(blanks, chunk);
    write(blanks, count);
}

// Blanks the displayed line and leaves the screen cursor at its start.
void Terminal::eraseLine() {
    moveBack(cursor);
    writeBlanks(line.size());
    moveBack(line.size());
}

void Terminal::showHistory(int entry) {
    eraseLine();
    mark = entry;
    line = history[entry];
    write(line.get(), line.size());
    cursor = line.size();
}

/* The first Tab asks the callback for the word before the cursor; each Tab then shows the next
 * candidate in the word's place. Everything from the word on is blanked first, so a shorter
 * candidate leaves nothing of a longer one on the screen.
 */
void Terminal::complete() {
    if (!callback || line.empty() || cursor == 0)
        return;
    if (completions.size() == 0) {
        int start = cursor;
        while (start > 0 && !terminalIsBlank(line[start - 1]))
            start--;
        if (start == cursor)
            return;
        callback->run(line.get() + start, cursor - start, completions);
        completion_index = 0;
        completion_start = start;
        completion_tail = line.get() + cursor;
    }
    if (completions.size() == 0)
        return;
    const String &candidate = completions[completion_index];
    int shown = line.size() - completion_start;
    moveBack(cursor - completion_start);
    writeBlanks(shown);
    moveBack(shown);
    line.remove(completion_start, shown);
    line.append(candidate);
    line.append(completion_tail);
    write(line.get() + completion_start, line.size() - completion_start);
    moveBack(completion_tail.size());
    cursor = completion_start + candidate.size();
    completion_index = (completion_index + 1) % completions.size();
}

const char *Terminal::finishLine() {
    write("\n", 1);
    cursor = 0;
    last = line;
    line.clear();
    if (last.empty())
        return nullptr;
    history.append(last);
    mark = history.size();
    return last.get();
}

void Terminal::insert(char c) {
    line.append(cursor, c);
    write(line.get() + cursor, line.size() - cursor);
    cursor++;
    moveBack(line.size() - cursor);
}

void Terminal::backspace() {
    if (cursor == 0)
        return;
    cursor--;
    line.remove(cursor, 1);
    moveBack(1);
    write(line.get() + cursor, line.size() - cursor);
    write(" ", 1);
    moveBack(line.size() - cursor + 1);
}
