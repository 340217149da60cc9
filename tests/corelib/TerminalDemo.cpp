// A terminal on the real tty, for the test that drives it in a tmux session. It prints "ready",
// then "line: TEXT" for every finished line, and offers "apple" and "apricot" for words that
// start with "ap". The line "quit" exits with the terminal still open, so only the exit hook
// can put the tty back. A minute without a line ends it, should its test be gone.

#include "corelib/Terminal.h"
#include "corelib/Timer.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

void completeFruit(const char *word, int length, Vector<String> &completions) {
    for (const char *fruit : {"apple", "apricot"}) {
        if (strncmp(fruit, word, static_cast<size_t>(length)) == 0)
            completions.append(fruit);
    }
}

Terminal *terminal;
constexpr long long IDLE_USEC = 60000000;

} // namespace

int main() {
    terminal = new Terminal();
    if (!terminal->init())
        return 2;
    terminal->setCallback(new TerminalCallbackFunction(completeFruit));
    terminal->printf("ready\n");
    long long idle_since = Timer::getTime();
    for (;;) {
        if (Timer::getTime() - idle_since > IDLE_USEC)
            exit(3);
        if (const char *line = terminal->update()) {
            idle_since = Timer::getTime();
            terminal->printf("line: %s\n", line);
            if (strcmp(line, "quit") == 0)
                exit(0);
        }
        Timer::usleep(1000);
    }
}
