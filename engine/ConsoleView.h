/* ConsoleView: what the console needs of its on-screen view, the GUI's console widget.
 *
 * The console prints into a view once it has one: each line with a colour slot (0 background,
 * 1 message, 2 warning, 3 error, 4 text). The view also keeps the typed history, oldest line
 * first, which the console saves into the configuration and completes words from, and shows
 * the prompt that the console's echo of a command line starts with.
 *
 * Rules of use:
 * - addLine may be called from any thread that logs: a view guards its line store itself.
 *   Everything else runs on the main thread.
 * - Console::init hands the view to the console, which deletes it when it is deleted.
 */

#pragma once

struct vec4;

class ConsoleView {
public:
    enum {
        COLOR_BACKGROUND = 0,
        COLOR_MESSAGE,
        COLOR_WARNING,
        COLOR_ERROR,
        COLOR_TEXT,
    };

    virtual ~ConsoleView() = default;

    virtual void addLine(const char *text, int color) = 0;
    // Empties the shown text; the history stays. (Not "clear": the console widget's clear is
    // the widget's release of graphics resources.)
    virtual void clearLines() = 0;
    virtual const char *getPrompt() const = 0;

    virtual void addHistory(const char *line) = 0;
    virtual int getNumHistory() const = 0;
    virtual const char *getHistory(int num) const = 0;

    // The colour of a slot (the text colour is also the font's), the prompt, the lock that
    // keeps the view from opening, and whether it is open.
    virtual void setColor(int color, const vec4 &value) = 0;
    virtual void setPrompt(const char *prompt) = 0;
    virtual void setLock(int lock) = 0;
    virtual int getLock() const = 0;
    virtual void setActivity(int activity) = 0;
    virtual int getActivity() const = 0;
};
