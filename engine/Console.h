/* Console: the engine's command surface.
 *
 * The console holds the registry of every console variable and command, a queue of command
 * lines that runs once per frame, the key bindings (a key code bound to a command line), the
 * typed access to variables by name, and four coloured print channels, three of which the log
 * echoes its reports through.
 *
 * A command line given to run is echoed to the log and split at every "&&" outside double
 * quotes; each non-empty part is queued, and update executes the queue. Executing a line
 * splits it into words at blanks and tabs; a double quote opens a quoted word that keeps its
 * blanks (the quotes themselves are dropped, and "" is an empty word). The first word is a
 * builtin ("help", "ls", "clear", "bind", "unbind", "toggle", "switch"), a variable (alone:
 * show it; with a value: set it from the first word after the name) or a command.
 *
 * Key names are those of App::getKeyName, compared without regard to case; variable and
 * command names are compared exactly. The configuration keeps the flagged variables, the
 * bindings ("console_key_binding_<key>") and up to 32 history lines ("console_history_<n>",
 * newest first, with "console_num_history").
 *
 * Rules of use:
 * - One console at a time; it publishes itself in engine_globals.console, attaches to the
 *   console variables, to the command registry and to the log from construction to
 *   destruction, reads its configuration when created and saves into it when deleted.
 * - Registry, queue and bindings: main thread only. The print channels may be called from
 *   any thread that logs; lines printed before init wait in a list and reach the view then.
 * - A command runs inside update: it may queue further lines (they run in the same pass) but
 *   a nested update returns at once.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "corelib/ConsoleCommand.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"

#include <cstdarg>

class Config;
class ConsoleView;
class Gui;
struct vec4;

class Console : public ConsoleVariableRegistry, public ConsoleCommandRegistry {
public:
    explicit Console(Config *config);
    ~Console() override;
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // Creates the on-screen console on the GUI in the font and size, adds it to the GUI as an
    // overlapping child and takes it as the view.
    void init(Gui *gui, const char *font, int size);
    // Takes the on-screen view, restores its history and hands it the lines printed so far.
    void init(ConsoleView *view);

    // Variables.
    void add_variable(const char *name, const char *help, int flags,
                      ConsoleVariable<int> *variable) override;
    void add_variable(const char *name, const char *help, int flags,
                      ConsoleVariable<float> *variable) override;
    void add_variable(const char *name, const char *help, int flags,
                      ConsoleVariableString *variable) override;
    void remove_variable(const char *name) override;
    int isVariable(const char *name) const;

    void setInt(const char *name, int value);
    int getInt(const char *name);
    void setFloat(const char *name, float value);
    float getFloat(const char *name);
    void setString(const char *name, const char *value);
    const char *getString(const char *name);

    // Commands.
    int addCommand(const char *name, const char *help, ConsoleCommandBase *command,
                   void *data) override;
    int removeCommand(const char *name) override;
    int isCommand(const char *name) const;

    // Command lines and bindings.
    void run(const char *line);
    void update();
    void run_binding(int key);

    // Printing in the text, message, warning and error colours.
    void print(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void print(const String &text);
    void message(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // Names of the variables and commands, and words of the history, that start with the
    // first length bytes of prefix; each is appended to names and printed.
    void complete(const char *prefix, int length, Vector<String> &names);

    void load_config();
    void save_config();

    // The view's colours, prompt, lock and activity; only between init and destruction.
    void setBackgroundColor(const vec4 &color);
    void setMessageColor(const vec4 &color);
    void setWarningColor(const vec4 &color);
    void setErrorColor(const vec4 &color);
    void setTextColor(const vec4 &color);
    void setPrompt(const char *prompt);
    void setLock(int lock);
    int getLock() const;
    void setActivity(int activity);
    int getActivity() const;

private:
    struct VariableRecord;
    struct CommandRecord;

    // The log's echo into the console.
    class LogSink : public LogConsole {
    public:
        explicit LogSink(Console *console) : console(console) {}
        void message(const char *text) override;
        void warning(const char *text) override;
        void error(const char *text) override;

    private:
        Console *console;
    };

    static StringStack<256> valueText(const VariableRecord &record);
    VariableRecord *get_variable(const char *name);
    int isDefined(const char *name) const;
    void add_record(const char *name, const char *help, int flags, const VariableRecord &record);
    void addLine(const char *text, int color);
    void vprint(int color, const char *format, va_list args);

    void execute(const char *line);
    void run_builtin_ls();
    void run_builtin_bind(int argc, char **argv);
    void run_builtin_unbind(int argc, char **argv);
    void run_builtin_toggle(int argc, char **argv);
    void run_builtin_switch(int argc, char **argv);
    void run_variable(VariableRecord &record, int argc, char **argv);
    void save_history();
    void restore_history();

    int constructed = 0;
    int busy = 0;
    Config *config;
    ConsoleView *view = nullptr;
    LogSink log_sink;
    Map<String, VariableRecord> variables;
    Map<String, CommandRecord> commands;
    Map<int, String> bindings;
    Vector<StringStack<256>> queue;
    Vector<StringStack<256>> pending;
};
