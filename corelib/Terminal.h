/* Terminal: a line editor on the process's text terminal (standard input and output).
 *
 * Terminal::update reads at most one key without blocking and applies it to the line being
 * typed: cursor moves, Home and End, Backspace, a history browsed with Up and Down, and word
 * completion with Tab from a callback. Enter hands back the finished line. Repeated Tabs cycle
 * through the callback's candidates; any other key ends the completion.
 *
 * While a terminal is initialised and standard input is a tty, the tty is in raw mode (no line
 * buffering, no echo; Ctrl-C still raises SIGINT) and the screen is redrawn with ANSI cursor
 * moves. The tty's settings are restored when the last terminal is destroyed, at exit, and on
 * the fatal signals, which are then raised again with the handler that was in place before.
 *
 * Rules of use:
 * - Main thread only. Call update once per frame; it never waits for input.
 * - The terminal owns its callback and deletes it.
 * - Lines are bytes: the cursor counts bytes and multi-byte characters are not grouped.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"

class TerminalCallbackBase {
public:
    virtual ~TerminalCallbackBase() = default;
    // Fills completions with the candidates for the word of `length` bytes.
    virtual void run(const char *word, int length, Vector<String> &completions) = 0;
};

class TerminalCallbackFunction : public TerminalCallbackBase {
public:
    using Function = void (*)(const char *word, int length, Vector<String> &completions);

    explicit TerminalCallbackFunction(Function function) : function(function) {}

    void run(const char *word, int length, Vector<String> &completions) override {
        function(word, length, completions);
    }

private:
    Function function;
};

struct TerminalHandles;

class Terminal {
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // Takes standard input and output; 0 when either is not open.
    int init();

    void setCallback(TerminalCallbackBase *callback);
    TerminalCallbackBase *getCallback() const { return callback; }

    void printf(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // The finished line when the key handled was Enter on a non-empty line, else null. The text
    // stays valid until the next update.
    const char *update();

private:
    // The editor's key codes; printable keys are their own byte.
    enum {
        KEY_NONE = 0,
        KEY_UP = 1,
        KEY_DOWN = 2,
        KEY_LEFT = 3,
        KEY_RIGHT = 4,
        KEY_HOME = 5,
        KEY_END = 6,
        KEY_BACKSPACE = 8,
        KEY_TAB = 9,
        KEY_RETURN = 10,
    };

    int read_key();
    int read_escape();

    void write(const char *text, int size);
    void moveBack(int columns);
    void writeBlanks(int count);
    void eraseLine();
    void showHistory(int entry);

    void complete();
    const char *finishLine();
    void insert(char c);
    void backspace();

    int cursor;
    String line;
    String last;
    int mark;
    Vector<String> history;
    int completion_index;
    int completion_start;
    String completion_tail;
    Vector<String> completions;
    TerminalCallbackBase *callback;
    TerminalHandles *handles;
};
