/* RecordingConsole: the console's side of command registration, for tests of engine objects that
 * register console commands.
 *
 * It attaches itself as the command registry while it lives, keeps every command it is given
 * with its help text (refusing a second command of a name, as the console does), notes the
 * order in which they came, and runs a command from its typed words, the name first.
 */

#pragma once

#include "corelib/ConsoleCommand.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class RecordingConsole : public ConsoleCommandRegistry {
public:
    RecordingConsole() { attachConsole(this); }
    ~RecordingConsole() override { attachConsole(nullptr); }
    RecordingConsole(const RecordingConsole &) = delete;
    RecordingConsole &operator=(const RecordingConsole &) = delete;

    int addCommand(const char *name, const char *help, ConsoleCommandBase *command,
                   void *) override {
        if (commands.count(name))
            return 0;
        order.push_back(name);
        commands[name] = {help, std::unique_ptr<ConsoleCommandBase>(command)};
        return 1;
    }
    int removeCommand(const char *name) override { return int(commands.erase(name)); }

    void run(std::vector<std::string> words) {
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        commands.at(words[0]).command->run(int(argv.size()), argv.data(), nullptr);
    }
    void run(const char *name) { run(std::vector<std::string>{name}); }

    struct Entry {
        std::string help;
        std::unique_ptr<ConsoleCommandBase> command;
    };
    std::map<std::string, Entry> commands;
    // The names in the order the commands came.
    std::vector<std::string> order;
};
