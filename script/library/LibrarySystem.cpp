// The system and time functions of scripts: the clock and the calendar, sleeping, starting a
// program, the environment, the operating system's files and directories, and the engine's
// preprocessor over a file.

#include "corelib/Dir.h"
#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/Parser.h"
#include "corelib/Timer.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/library/LibraryFamilies.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

long long timeFunction() {
    return static_cast<long long>(std::time(nullptr));
}

const char *const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One field of the date language; spec is the integer specification made of the flags.
void appendDateField(String &text, const String &spec, char letter, const std::tm &t,
                     const char *format) {
    switch (letter) {
    case 'D':
        text += String::format(spec.get(), t.tm_mday);
        break;
    case 'M':
        text += String::format(spec.get(), t.tm_mon + 1);
        break;
    case 'Y':
        text += String::format(spec.get(), t.tm_year + 1900);
        break;
    case 'W':
        text += String::format(spec.get(), t.tm_wday + 1);
        break;
    case 'h':
        text += String::format(spec.get(), t.tm_hour);
        break;
    case 'm':
        text += String::format(spec.get(), t.tm_min);
        break;
    case 's':
        text += String::format(spec.get(), t.tm_sec);
        break;
    case 'a':
        text += weekdays[t.tm_wday];
        break;
    case 'b':
        text += months[t.tm_mon];
        break;
    case 'd':
        text += String::format("%s %s %d, %02d:%02d", weekdays[t.tm_wday], months[t.tm_mon],
                               t.tm_mday, t.tm_hour, t.tm_min);
        break;
    case '%':
        text += '%';
        break;
    case '\0':
        script_error("date_func(): bad format \"%s\"\n", format);
    default:
        script_error("date_func(): unknown format \"%c\" in \"%s\" string\n", letter, format);
    }
}

String dateFunction(const char *format) {
    String text;
    if (format == nullptr) {
        return text;
    }
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    for (const char *s = format; *s != '\0'; s++) {
        if (*s != '%') {
            text += *s;
            continue;
        }
        StringStack<64> spec("%");
        for (s++; *s != '\0' && std::strchr("0123456789.-#", *s) != nullptr; s++) {
            spec += *s;
        }
        spec += 'd';
        appendDateField(text, spec, *s, t, format);
    }
    return text;
}

void clockFunction(Variable &ret) {
    ret.setDouble(static_cast<double>(Timer::getTime()) * 1e-6);
}

void usleepFunction(int usec) {
    Timer::usleep(usec);
}

bool systemIsBlank(char c) {
    return c == ' ' || c == '\t';
}

void appendBackslashes(String &arg, int count) {
    for (int i = 0; i < count; i++) {
        arg += '\\';
    }
}

// A run of backslashes: before a double quote, 2n of them give n and leave the quote to group,
// 2n + 1 give n and a literal quote; anywhere else they are themselves.
const char *readBackslashes(const char *s, String &arg) {
    int count = static_cast<int>(std::strspn(s, "\\"));
    s += count;
    if (*s != '"') {
        appendBackslashes(arg, count);
        return s;
    }
    appendBackslashes(arg, count / 2);
    if (count % 2 == 1) {
        arg += '"';
        s++;
    }
    return s;
}

// One argument of a command line; answers the text after it. Double quotes group blanks into
// the argument, as command lines of processes are read; single quotes outside them keep their
// text as it is, as shells read them.
const char *readArgument(const char *s, String &arg) {
    bool quoted = false;
    while (*s != '\0' && (quoted || !systemIsBlank(*s))) {
        if (*s == '\\') {
            s = readBackslashes(s, arg);
        } else if (*s == '"') {
            quoted = !quoted;
            s++;
        } else if (*s == '\'' && !quoted) {
            const char *end = s + 1 + std::strcspn(s + 1, "'");
            arg.append(s + 1, static_cast<int>(end - s - 1));
            s = *end != '\0' ? end + 1 : end;
        } else {
            arg += *s++;
        }
    }
    return s;
}

// The arguments of a command line, separated by blanks and tabs.
Vector<String> splitCommandLine(const char *command) {
    Vector<String> args;
    const char *s = command;
    while (true) {
        while (systemIsBlank(*s)) {
            s++;
        }
        if (*s == '\0') {
            return args;
        }
        String arg;
        s = readArgument(s, arg);
        args.append(arg);
    }
}

// Starts the program named by the command line's first argument (found on the PATH, never
// through a shell) with the caller's environment, directory and standard streams only, and
// waits for it: its exit code, 128 + the signal that ended it, or 0 when it could not start.
int runCommandLine(const char *command) {
    Vector<String> args = splitCommandLine(command);
    if (args.size() == 0) {
        return 0;
    }
    Vector<char *> argv;
    for (String &arg : args) {
        argv.append(arg.get());
    }
    argv.append(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.get(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return 0;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) {
            return 0;
        }
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

void systemFunction(Variable &ret, const char *command) {
    ret.setInt(runCommandLine(orEmpty(command)));
}

void getenvFunction(Variable &ret, const char *name) {
    const char *value = std::getenv(orEmpty(name));
    ret.setString(orEmpty(value));
}

void chdirFunction(Variable &ret, const char *path) {
    ret.setInt(Dir::chdir(orEmpty(path)));
}

// With recursive set, each directory of the path is made first, left to right.
void mkdirFunction(Variable &ret, const char *path, int recursive) {
    String text(orEmpty(path));
    int result = 0;
    if (recursive != 0) {
        for (int i = 0; i < text.size(); i++) {
            if (text[i] == '/') {
                StringStack<256> parent;
                parent.copy(text.get(), i);
                result = Dir::mkdir(parent.get());
            }
        }
    }
    if (recursive == 0 || text.size() == 0 || text[text.size() - 1] != '/') {
        result = Dir::mkdir(text.get());
    }
    ret.setInt(result);
}

// With recursive set, the path goes first, then each parent towards the first component.
void rmdirFunction(Variable &ret, const char *path, int recursive) {
    String text(orEmpty(path));
    int result = Dir::rmdir(text.get());
    for (int slash = text.rfind('/'); recursive != 0 && slash >= 0; slash = text.rfind('/')) {
        text.resize(slash);
        result = Dir::rmdir(text.get());
    }
    ret.setInt(result);
}

void removeFunction(Variable &ret, const char *path) {
    ret.setInt(Dir::remove(orEmpty(path)));
}

void renameFunction(Variable &ret, const char *from, const char *to) {
    ret.setInt(Dir::rename(orEmpty(from), orEmpty(to)));
}

void isDirFunction(Variable &ret, const char *path) {
    ret.setInt(Dir::isDir(orEmpty(path)));
}

void isFileFunction(Variable &ret, const char *path) {
    ret.setInt(Dir::isFile(orEmpty(path)));
}

void getMTimeFunction(Variable &ret, const char *path) {
    ret.setLong(Dir::getMTime(orEmpty(path)));
}

// The file's text after the engine's preprocessor, without its leading blank lines.
void preprocessorFunction(Variable &ret, const char *path, const char *defines) {
    path = orEmpty(path);
    File file;
    if (file.open(path, "rb") == 0) {
        Log::error("preprocessor(): can't open \"%s\" file\n", path);
        ret.setInt(0);
        return;
    }
    int size = file.getSize();
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size) + 1]);
    size_t read = file.read(buffer.get(), 1, static_cast<size_t>(size));
    buffer[read] = '\0';
    file.close();
    Parser parser;
    if (defines != nullptr) {
        parser.addDefines(defines);
    }
    std::unique_ptr<char[]> text(parser.preprocessor(buffer.get(), path));
    if (text == nullptr) {
        Log::error("preprocessor(): can't parse \"%s\" file\n", path);
        ret.setInt(0);
        return;
    }
    ret.setString(text.get() + std::strspn(text.get(), " \t\n\r"));
}

} // namespace

void addSystemFunctions(Interpreter *interpreter) {
    auto add = [interpreter](const char *name, auto function, const char *args = nullptr) {
        interpreter->addExternFunction(name, makeExternRetFunction(function, args));
    };
    interpreter->addExternFunction("time", makeExternFunction(&timeFunction));
    interpreter->addExternFunction("date", makeExternFunction(&dateFunction));
    add("clock", &clockFunction);
    interpreter->addExternFunction("usleep", makeExternFunction(&usleepFunction));
    add("system", &systemFunction);
    add("getenv", &getenvFunction);
    add("chdir", &chdirFunction);
    add("mkdir", &mkdirFunction, ",0");
    add("rmdir", &rmdirFunction, ",0");
    add("remove", &removeFunction);
    add("rename", &renameFunction);
    add("is_dir", &isDirFunction);
    add("is_file", &isFileFunction);
    add("get_mtime", &getMTimeFunction);
    add("preprocessor", &preprocessorFunction, ",0");
}
