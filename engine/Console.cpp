/*
 * Keeps named variables, commands and key bindings, runs text lines against them and shows output
 * through a ConsoleView. run() cuts a line at && and only queues the parts; update() executes them
 * later, trying the builtins first, then variables, then commands. Log output reaches the same
 * view through the log sink, and text that arrives before init() waits in pending. The constructor
 * attaches the registries before it reads the configuration, and the destructor saves before it
 * takes anything down, because loading and saving both walk the variables.
 */
#include "engine/Console.h"

#include "corelib/Config.h"
#include "platform/App.h"
#include "engine/ConsoleView.h"
#include "engine/WidgetConsole.h"
#include "gui/Gui.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cstring>

// Exactly one of the three variables is set.
struct Console::VariableRecord {
    // The pointer is kept as passed, so the help text must live as long as the record. A variable
    // whose flags are zero is not written to the configuration.
    const char *help = nullptr;
    int flags = 0;
    ConsoleVariable<int> *int_variable = nullptr;
    ConsoleVariable<float> *float_variable = nullptr;
    ConsoleVariableString *string_variable = nullptr;
};

// The console owns the command object: removeCommand() and the destructor delete it. data is
// handed to the command at each run and is not freed here.
struct Console::CommandRecord {
    String help;
    ConsoleCommandBase *command = nullptr;
    void *data = nullptr;
};

namespace {

constexpr int MAX_HISTORY = 32;
const char *const BLANKS = " \t";

// Lower case on both sides lets bind and unbind accept a key name in any case, and keeps the
// configuration item names uniform.
StringStack<256> keyName(int key) {
    return String::lower(App::getKeyName(key));
}

/* Calls visit(code) for the key codes that name keys, in the order the console searches and
 * saves them. Letters are reported in lower case, so the upper-case codes are left out: their
 * names would shadow nothing but would double every letter in the configuration.
 */
template <class Visit>
void forEachKey(Visit visit) {
    for (int key = 0; key < App::NUM_KEYS; key++) {
        if (key < 'A' || key > 'Z')
            visit(key);
    }
}

// The first key code whose name is name, in any case; -1 when no key has it.
int findKey(const char *name) {
    StringStack<256> wanted = String::lower(name);
    int found = -1;
    forEachKey([&](int key) {
        // The walk cannot stop early, so the test on found is what keeps the first match when
        // several codes share a name.
        if (found < 0 && keyName(key) == wanted)
            found = key;
    });
    return found;
}

/* Splits a line into words: blanks and tabs end a word outside quotes; a quote opens a word
 * that keeps everything up to the closing quote, which ends it even when it is empty. Returns 1
 * when the line ends inside quotes.
 */
int splitWords(const char *line, Vector<String> &words) {
    // A quote does not end the text before it: a"b c"d gives the two words ab c and d. The closing
    // quote does end its word, so "" gives one empty word.
    StringStack<256> word;
    int quoted = 0;
    for (const char *s = line; *s; s++) {
        if (*s == '"') {
            if (quoted) {
                words.append(word);
                word.clear();
            }
            quoted = !quoted;
        } else if (!quoted && (*s == ' ' || *s == '\t')) {
            if (!word.empty())
                words.append(word);
            word.clear();
        } else {
            word.append(*s);
        }
    }
    // The last word has no blank after it and is added here. An unclosed quote still yields its
    // word, even an empty one, so the caller can report the fault and carry on.
    if (quoted || !word.empty())
        words.append(word);
    return quoted;
}

// A key named F1 is stored under console_key_binding_f1. Loading and saving both go through this
// function, so changing the format orphans bindings already saved.
StringStack<256> bindingItem(int key) {
    return String::format("console_key_binding_%s", keyName(key).get());
}

StringStack<256> historyItem(int num) {
    return String::format("console_history_%d", num);
}

} // namespace

/* Life cycle.
 */

Console::Console(Config *config) : config(config), log_sink(this) {
    engine_globals.console = this;
    ConsoleVariableBase::attachConsole(this);
    ConsoleCommandRegistry::attachConsole(this);
    constructed = 1;
    // The sink is installed once constructed is set, because addLine() drops text before that.
    // load_config() comes last: it gives values to variables already in the map, and whatever it
    // logs can then be kept.
    Log::setConsole(&log_sink);
    load_config();
}

Console::~Console() {
    // Saving needs the variables, bindings and view, so it runs before any of them goes. The log
    // sink is withdrawn next, so that messages from the rest of the teardown do not reach a
    // console being destroyed.
    save_config();
    Log::setConsole(nullptr);
    ConsoleCommandRegistry::attachConsole(nullptr);
    ConsoleVariableBase::detachConsole();
    for (auto it = commands.begin(); it != commands.end(); ++it)
        delete it->data.command;
    delete view;
    // If another console has taken the global pointer since, it is left alone.
    if (engine_globals.console == this)
        engine_globals.console = nullptr;
}

void Console::init(Gui *gui, const char *font, int size) {
    auto *widget = new WidgetConsole(gui, font, size);
    gui->addChild(widget, GUI_ALIGN_OVERLAP);
    init(widget);
}

void Console::init(ConsoleView *console_view) {
    // The view must be set before restore_history(), which writes into it. From here on addLine()
    // goes straight to the view, so the pending lines are replayed once and dropped.
    view = console_view;
    restore_history();
    for (const StringStack<256> &line : pending)
        view->addLine(line.get(), ConsoleView::COLOR_MESSAGE);
    pending.destroy();
}

/* Variables.
 */

int Console::isDefined(const char *name) const {
    // Variables and commands share one set of names, since a command line finds either by its
    // first word.
    return variables.contains(name) || commands.contains(name);
}

void Console::add_record(const char *name, const char *help, int flags,
                         const VariableRecord &record) {
    // The first owner of a name keeps it; a second registration is logged and ignored. This check
    // also ensures that append() is given a new name.
    if (isDefined(name)) {
        Log::error("Console::add_variable(): \"%s\" name is already defined\n", name);
        return;
    }
    // The callers fill in just the pointer for their type, which keeps exactly one of the three
    // set; help and flags are added here.
    VariableRecord &added = variables.append(name)->data;
    added = record;
    added.help = help;
    added.flags = flags;
}

void Console::add_variable(const char *name, const char *help, int flags,
                           ConsoleVariable<int> *variable) {
    VariableRecord record;
    record.int_variable = variable;
    add_record(name, help, flags, record);
}

void Console::add_variable(const char *name, const char *help, int flags,
                           ConsoleVariable<float> *variable) {
    VariableRecord record;
    record.float_variable = variable;
    add_record(name, help, flags, record);
}

void Console::add_variable(const char *name, const char *help, int flags,
                           ConsoleVariableString *variable) {
    VariableRecord record;
    record.string_variable = variable;
    add_record(name, help, flags, record);
}

void Console::remove_variable(const char *name) {
    // remove() unlinks the node and hands it over, so it is deleted here. The variable object
    // belongs to whoever registered it and stays alive.
    auto *node = variables.remove(name);
    if (node == nullptr) {
        Log::error("Console::remove_variable(): can't find \"%s\" variable\n", name);
        return;
    }
    delete node;
}

// Logs a missing name itself. The typed accessors then add their own message, so an unknown name
// is reported twice and a wrong type once.
Console::VariableRecord *Console::get_variable(const char *name) {
    auto *node = variables.find(name);
    if (node == nullptr) {
        Log::error("Console::get_variable(): can't find \"%s\" variable\n", name);
        return nullptr;
    }
    return &node->data;
}

int Console::isVariable(const char *name) const {
    return variables.contains(name);
}

void Console::setInt(const char *name, int value) {
    VariableRecord *record = get_variable(name);
    if (record == nullptr || record->int_variable == nullptr) {
        Log::error("Console::setInt(): \"%s\" is not an int type variable\n", name);
        return;
    }
    record->int_variable->set(value);
}

// A missing name or another type gives 0 rather than a conversion: asking for a float variable as
// an int does not round it.
int Console::getInt(const char *name) {
    VariableRecord *record = get_variable(name);
    if (record == nullptr || record->int_variable == nullptr) {
        Log::error("Console::getInt(): \"%s\" is not int type variable\n", name);
        return 0;
    }
    return *record->int_variable->get();
}

void Console::setFloat(const char *name, float value) {
    VariableRecord *record = get_variable(name);
    if (record == nullptr || record->float_variable == nullptr) {
        Log::error("Console::setFloat(): \"%s\" is not a float type variable\n", name);
        return;
    }
    record->float_variable->set(value);
}

float Console::getFloat(const char *name) {
    VariableRecord *record = get_variable(name);
    if (record == nullptr || record->float_variable == nullptr) {
        Log::error("Console::getFloat(): \"%s\" is not float type variable\n", name);
        return 0.0f;
    }
    return *record->float_variable->get();
}

void Console::setString(const char *name, const char *value) {
    VariableRecord *record = get_variable(name);
    if (record == nullptr || record->string_variable == nullptr) {
        Log::error("Console::setString(): \"%s\" is not a string type variable\n", name);
        return;
    }
    record->string_variable->set(value);
}

const char *Console::getString(const char *name) {
    VariableRecord *record = get_variable(name);
    if (record == nullptr || record->string_variable == nullptr) {
        Log::error("Console::getString(): \"%s\" is not string type variable\n", name);
        return "";
    }
    // The pointer leads into the variable's own string, so it should be used before the variable
    // is set again or removed.
    return record->string_variable->get()->get();
}

// A variable's value as the console shows it: a number as it is, a text in quotes.
StringStack<256> Console::valueText(const VariableRecord &record) {
    if (record.int_variable)
        return String::format("%d", *record.int_variable->get());
    // %g shows up to six significant digits, so a float 0.1 appears as 0.1 and not as its longer
    // binary value.
    if (record.float_variable)
        return String::format("%g", double(*record.float_variable->get()));
    return String::format("\"%s\"", record.string_variable->get()->get());
}

/* Commands.
 */

int Console::addCommand(const char *name, const char *help, ConsoleCommandBase *command,
                        void *data) {
    // On failure the console has not taken the command, so the caller still owns it. On success it
    // must not delete the object itself.
    if (isDefined(name)) {
        Log::error("Console::addCommand(): \"%s\" name is already defined\n", name);
        return 0;
    }
    CommandRecord &record = commands.append(name)->data;
    record.help = help;
    record.command = command;
    record.data = data;
    return 1;
}

int Console::removeCommand(const char *name) {
    auto *node = commands.remove(name);
    if (node == nullptr) {
        Log::error("Console::removeCommand(): can't find \"%s\" command\n", name);
        return 0;
    }
    delete node->data.command;
    delete node;
    return 1;
}

int Console::isCommand(const char *name) const {
    return commands.contains(name);
}

/* Command lines.
 */

void Console::run(const char *line) {
    // The line is echoed at once, although its commands run at the next update().
    if (view)
        Log::message("%s %s\n", view->getPrompt(), line);
    else
        Log::message("Velorin~# %s\n", line);
    StringStack<256> part;
    int quoted = 0;
    for (const char *s = line;; s++) {
        // && splits outside quotes, so bind x "a && b" stays whole and is split when the binding
        // runs. An unclosed quote keeps the rest of the line in one part.
        if (*s == '\0' || (!quoted && s[0] == '&' && s[1] == '&')) {
            if (!part.empty())
                queue.append(part);
            if (*s == '\0')
                break;
            part.clear();
            // This step and the loop's own s++ together pass both ampersands: a&&b queues a and b.
            s++;
            continue;
        }
        if (*s == '"')
            quoted = !quoted;
        part.append(*s);
    }
}

// The queue is re-read at every step: a command may queue lines that run in the same pass.
void Console::update() {
    // A command that calls update() returns here at once. Without the flag the inner call would
    // start the queue again from its first line, including the command now running.
    if (busy)
        return;
    busy = 1;
    for (int i = 0; i < queue.size(); i++) {
        // The line is copied because a command may append to the queue, and growing it can move
        // the stored strings.
        StringStack<256> line = queue[i];
        execute(line.get());
    }
    queue.clear();
    busy = 0;
}

// Queues the bound line like a typed one, so it is echoed and may hold several commands joined by
// &&. A key without a binding does nothing.
void Console::run_binding(int key) {
    auto *node = bindings.find(key);
    if (node == nullptr)
        return;
    if (App *app = App::get())
        app->clearKeyState(key);
    StringStack<256> line = node->data;
    run(line.get());
}

void Console::execute(const char *line) {
    line += strspn(line, BLANKS);
    if (*line == '\0')
        return;
    Vector<String> words;
    // The message goes straight to the console rather than through Log, and the line is still run
    // with the words found.
    if (splitWords(line, words))
        error("Unquoted arguments\n");
    if (words.size() == 0) {
        error("Can't parse \"%s\"\n\n", line);
        return;
    }
    // The pointers lead into words, so they are taken after the last word is added, and words must
    // outlive the call. There is no null entry at the end; argc is the only bound.
    Vector<char *> argv;
    for (String &word : words)
        argv.append(word.get());
    int argc = argv.size();
    const char *name = argv[0];

    // The builtins are compared first and with case, so a variable or command registered as ls
    // could not be reached from a line.
    if (!strcmp(name, "help")) {
        Log::message("Builtin commands:\n");
        Log::message("\tls = print variables, commands and key bindings\n");
        Log::message("\tclear = clear console history\n");
        Log::message("\tbind = bind key to command\n");
        Log::message("\tunbind = unbind key\n");
        Log::message("\ttoggle = toggle integer variable\n");
        Log::message("\tswitch = switch integer variable\n");
    } else if (!strcmp(name, "ls")) {
        run_builtin_ls();
    } else if (!strcmp(name, "clear")) {
        if (view)
            view->clearLines();
    } else if (!strcmp(name, "bind")) {
        run_builtin_bind(argc, argv.get());
    } else if (!strcmp(name, "unbind")) {
        run_builtin_unbind(argc, argv.get());
    } else if (!strcmp(name, "toggle")) {
        run_builtin_toggle(argc, argv.get());
    } else if (!strcmp(name, "switch")) {
        run_builtin_switch(argc, argv.get());
    } else if (auto *variable = variables.find(name)) {
        run_variable(variable->data, argc, argv.get());
    } else if (auto *command = commands.find(name)) {
        command->data.command->run(argc, argv.get(), command->data.data);
    } else {
        Log::warning("Unknown command \"%s\"\n", name);
    }
}

void Console::run_variable(VariableRecord &record, int argc, char **argv) {
    // The name alone prints help and value; with arguments, the first one is assigned and the
    // others are ignored. A text with blanks therefore has to be quoted.
    if (argc == 1) {
        Log::message("%s\n", record.help);
        Log::message("%s = %s\n", argv[0], valueText(record).get());
    } else if (record.int_variable) {
        record.int_variable->set(String::atoi(argv[1]));
    } else if (record.float_variable) {
        record.float_variable->set(String::atof(argv[1]));
    } else {
        // No test is needed here, because a record that is neither int nor float holds a string
        // variable.
        record.string_variable->set(argv[1]);
    }
}

void Console::run_builtin_ls() {
    if (variables.size())
        Log::message("Variables:\n");
    for (auto it = variables.begin(); it != variables.end(); ++it)
        Log::message("\t%s = %s\n", it->key.get(), valueText(it->data).get());
    if (commands.size())
        Log::message("Commands:\n");
    for (auto it = commands.begin(); it != commands.end(); ++it)
        Log::message("\t%s = %s\n", it->key.get(), it->data.help.get());
    if (bindings.size())
        Log::message("Bindings:\n");
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        Log::message("\t%s = %s\n", keyName(it->key).get(), it->data.get());
}

void Console::run_builtin_bind(int argc, char **argv) {
    if (argc < 3) {
        Log::warning("usage: bind key command\n");
        return;
    }
    int key = findKey(argv[1]);
    if (key < 0) {
        Log::warning("bind: unknown key \"%s\"\n", argv[1]);
        return;
    }
    StringStack<256> line(argv[2]);
    // The remaining words are joined with single blanks, so bind x toggle name needs no quotes
    // around the command.
    for (int i = 3; i < argc; i++) {
        line += " ";
        line += argv[i];
    }
    bindings.append(key)->data = line;
}

void Console::run_builtin_unbind(int argc, char **argv) {
    if (argc != 2) {
        Log::warning("usage: unbind key\n");
        return;
    }
    // The word all, in any case, is taken before key names are looked up and drops every binding.
    if (String::lower(argv[1]) == "all") {
        bindings.clear();
        return;
    }
    int key = findKey(argv[1]);
    if (key < 0) {
        Log::warning("unbind: unknown key \"%s\"\n", argv[1]);
        return;
    }
    // For a key that has no binding, remove() gives a null pointer, which delete accepts.
    delete bindings.remove(key);
}

void Console::run_builtin_toggle(int argc, char **argv) {
    if (argc != 2) {
        Log::warning("usage: toggle variable\n");
        return;
    }
    VariableRecord *record = get_variable(argv[1]);
    if (record == nullptr || record->int_variable == nullptr) {
        Log::warning("toggle: \"%s\" is not an integer variable", argv[1]);
        return;
    }
    ConsoleVariable<int> *variable = record->int_variable;
    // Any non-zero value counts as on: 5 becomes 0, and the next toggle gives 1.
    variable->set(*variable->get() == 0 ? 1 : 0);
    // The value is read back from the variable, so the line shows what it holds now rather than
    // what was requested.
    Log::message("%s = %d\n", argv[1], *variable->get());
}

void Console::run_builtin_switch(int argc, char **argv) {
    if (argc != 2) {
        Log::warning("usage: switch variable\n");
        return;
    }
    VariableRecord *record = get_variable(argv[1]);
    if (record == nullptr || record->int_variable == nullptr) {
        Log::warning("switch: \"%s\" is not an integer variable", argv[1]);
        return;
    }
    ConsoleVariable<int> *variable = record->int_variable;
    int value = *variable->get();
    // Steps up by one and wraps at the top: with a range of 0 to 3, 2 becomes 3 and 3 becomes 0.
    // Comparing before adding keeps the step from passing the maximum.
    variable->set(value == variable->getMax() ? variable->getMin() : value + 1);
    Log::message("%s = %d\n", argv[1], *variable->get());
}

/* Printing.
 */

void Console::addLine(const char *text, int color) {
    // Text is dropped until the constructor has set the flag. Afterwards it goes to the view, or
    // waits in pending, which holds the text without its colour.
    if (!constructed)
        return;
    if (view)
        view->addLine(text, color);
    else
        pending.append(StringStack<256>(text));
}

// The variadic functions below share this one. Each starts and ends its own va_list, and args must
// not be read again after the call.
void Console::vprint(int color, const char *format, va_list args) {
    StringStack<256> text;
    text.vprintf(format, args);
    addLine(text.get(), color);
}

void Console::print(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprint(ConsoleView::COLOR_TEXT, format, args);
    va_end(args);
}

void Console::print(const String &text) {
    // The text is not treated as a format, so a percent sign in it is printed as it stands.
    addLine(text.get(), ConsoleView::COLOR_TEXT);
}

void Console::message(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprint(ConsoleView::COLOR_MESSAGE, format, args);
    va_end(args);
}

void Console::warning(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprint(ConsoleView::COLOR_WARNING, format, args);
    va_end(args);
}

void Console::error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprint(ConsoleView::COLOR_ERROR, format, args);
    va_end(args);
}

void Console::LogSink::message(const char *text) {
    console->addLine(text, ConsoleView::COLOR_MESSAGE);
}

void Console::LogSink::warning(const char *text) {
    console->addLine(text, ConsoleView::COLOR_WARNING);
}

void Console::LogSink::error(const char *text) {
    console->addLine(text, ConsoleView::COLOR_ERROR);
}

/* The view's settings.
 */

void Console::setBackgroundColor(const vec4 &color) {
    // This and the setters and getters that follow use the view without a test, so they may be
    // called only after init().
    view->setColor(ConsoleView::COLOR_BACKGROUND, color);
}

void Console::setMessageColor(const vec4 &color) {
    view->setColor(ConsoleView::COLOR_MESSAGE, color);
}

void Console::setWarningColor(const vec4 &color) {
    view->setColor(ConsoleView::COLOR_WARNING, color);
}

void Console::setErrorColor(const vec4 &color) {
    view->setColor(ConsoleView::COLOR_ERROR, color);
}

void Console::setTextColor(const vec4 &color) {
    view->setColor(ConsoleView::COLOR_TEXT, color);
}

void Console::setPrompt(const char *prompt) {
    view->setPrompt(prompt);
}

void Console::setLock(int lock) {
    view->setLock(lock);
}

int Console::getLock() const {
    return view->getLock();
}

void Console::setActivity(int activity) {
    view->setActivity(activity);
}

int Console::getActivity() const {
    return view->getActivity();
}

/* Completion.
 */

void Console::complete(const char *prefix, int length, Vector<String> &names) {
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        if (strncmp(it->key.get(), prefix, size_t(length)) == 0) {
            names.append(it->key);
            message("\t%s = %s\n", it->key.get(), valueText(it->data).get());
        }
    }
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        if (strncmp(it->key.get(), prefix, size_t(length)) == 0) {
            names.append(it->key);
            message("\t%s = %s\n", it->key.get(), it->data.help.get());
        }
    }
    // Before init() there is no history to search, and completion covers names alone.
    int lines = view ? view->getNumHistory() : 0;
    for (int i = 0; i < lines; i++) {
        for (const char *s = view->getHistory(i); *s;) {
            s += strspn(s, BLANKS);
            int size = int(strcspn(s, BLANKS));
            StringStack<256> word;
            word.copy(s, size);
            // s moves on before the tests below, because continue would otherwise meet the same
            // word forever. Trailing blanks give size 0 with s already at the end of the line.
            s += size;
            if (size == 0 || strncmp(word.get(), prefix, size_t(length)) != 0 ||
                names.find(word) != names.end())
                continue;
            names.append(word);
            message("\t%s\n", word.get());
        }
    }
}

/* Configuration.
 */

void Console::load_config() {
    if (config == nullptr)
        return;
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        const char *name = it->key.get();
        // A variable without a saved item keeps the value it was registered with.
        if (!config->isExist(name))
            continue;
        VariableRecord &record = it->data;
        if (record.int_variable)
            record.int_variable->set(config->getInt(name));
        else if (record.float_variable)
            record.float_variable->set(config->getFloat(name));
        else
            record.string_variable->set(config->getString(name));
    }
    forEachKey([this](int key) {
        StringStack<256> item = bindingItem(key);
        if (config->isExist(item.get()))
            bindings.append(key)->data = config->getString(item.get());
    });
}

void Console::save_config() {
    if (config == nullptr)
        return;
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        const char *name = it->key.get();
        VariableRecord &record = it->data;
        if (record.flags == 0)
            continue;
        if (record.int_variable)
            config->setInt(name, *record.int_variable->get());
        else if (record.float_variable)
            config->setFloat(name, *record.float_variable->get());
        else
            config->setString(name, record.string_variable->get()->get());
    }
    // Old binding items are all removed before the current ones are written; otherwise a key
    // unbound in this session would be bound again at the next start.
    forEachKey([this](int key) {
        StringStack<256> item = bindingItem(key);
        if (config->isExist(item.get()))
            config->remove(item.get());
    });
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        config->setString(bindingItem(it->key).get(), it->data.get());
    // Without a view there is no history to read, and the lines saved earlier stay in the
    // configuration.
    if (view)
        save_history();
}

// Newest first, a line equal to the one saved just before it once, at most MAX_HISTORY lines.
void Console::save_history() {
    int saved = 0;
    const char *previous = nullptr;
    for (int i = view->getNumHistory() - 1; i >= 0 && saved < MAX_HISTORY; i--) {
        const char *line = view->getHistory(i);
        // previous is the last line saved, so a run of equal lines collapses to one. The history
        // ls, help, help is saved as help in item 0 and ls in item 1, with a count of 2.
        if (previous && !strcmp(previous, line))
            continue;
        config->setString(historyItem(saved++).get(), line);
        previous = line;
    }
    config->setInt("console_num_history", saved);
}

/* The count comes from a file anyone can edit: it is bounded by what save_history writes, and
 * the lines run from the newest until the first one missing, so a count larger than the lines
 * saved costs nothing.
 */
void Console::restore_history() {
    if (config == nullptr || !config->isExist("console_num_history"))
        return;
    // A negative count becomes 0 and restores nothing, and a huge one becomes 32.
    int count = std::clamp(config->getInt("console_num_history"), 0, MAX_HISTORY);
    int found = 0;
    while (found < count && config->isExist(historyItem(found).get()))
        found++;
    // Item 0 is the newest, so the lines are added from the highest number down. That puts the
    // newest last, the order in which save_history() reads them.
    for (int i = found - 1; i >= 0; i--)
        view->addHistory(config->getString(historyItem(i).get()));
}
