// Console commands and widget callbacks bound to member functions.

#include "corelib/ConsoleCommand.h"
#include "gui/WidgetCallback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records which member ran and with which words.
class Target {
public:
    void plain() { calls.push_back("plain"); }
    void plainConst() const { calls.push_back("plainConst"); }
    void args(int argc, char **argv) { record("args", argc, argv); }
    void argsConst(int argc, char **argv) const { record("argsConst", argc, argv); }

    // Mutable so that the const members can log too; the tests read it directly.
    mutable std::vector<std::string> calls;

private:
    // Joins the member's name and its words with single blanks, so three words give "args command
    // 1 two words". The blank inside "two words" looks the same as a separator in that text.
    void record(const char *member, int argc, char **argv) const {
        std::string call = member;
        for (int i = 0; i < argc; i++)
            call += std::string(" ") + argv[i];
        calls.push_back(call);
    }
};

struct CommandCase {
    // A plain function pointer, because the target exists only inside the running test; the
    // captureless lambdas below convert to it.
    std::unique_ptr<ConsoleCommandBase> (*make)(Target &target);
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup and names a case by its expected text instead
// of dumping its bytes.
void PrintTo(const CommandCase &c, std::ostream *os) {
    *os << c.expected;
}

class ConsoleCommand : public testing::TestWithParam<CommandCase> {};

// The console passes the command's name first and the data pointer it was given.
TEST_P(ConsoleCommand, CallsItsMemberWithTheWordsItTakes) {
    Target target;
    std::unique_ptr<ConsoleCommandBase> command = GetParam().make(target);
    // Writable arrays rather than literals, since argv is a char ** and a literal cannot bind to
    // char *.
    char name[] = "command", first[] = "1", second[] = "two words";
    char *argv[] = {name, first, second};
    int data = 0;
    // The data pointer is not null here, yet no expected text shows a trace of it: these four
    // kinds drop it, and the first two drop the words as well.
    command->run(3, argv, &data);
    EXPECT_EQ(target.calls, std::vector<std::string>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConsoleCommand,
    testing::Values(CommandCase{[](Target &t) -> std::unique_ptr<ConsoleCommandBase> {
                                    // The lambda's return type is spelled out because make_unique
                                    // yields a pointer to the derived class, which would not match
                                    // the type of make.
                                    return std::make_unique<ConsoleCommand_<Target>>(
                                        &t, &Target::plain);
                                },
                                "plain"},
                    CommandCase{[](Target &t) -> std::unique_ptr<ConsoleCommandBase> {
                                    return std::make_unique<ConsoleCommand_Const<Target>>(
                                        &t, &Target::plainConst);
                                },
                                "plainConst"},
                    CommandCase{[](Target &t) -> std::unique_ptr<ConsoleCommandBase> {
                                    return std::make_unique<ConsoleCommand_Args<Target>>(
                                        &t, &Target::args);
                                },
                                "args command 1 two words"},
                    CommandCase{[](Target &t) -> std::unique_ptr<ConsoleCommandBase> {
                                    return std::make_unique<ConsoleCommand_ArgsConst<Target>>(
                                        &t, &Target::argsConst);
                                },
                                "argsConst command 1 two words"}));

TEST(WidgetCallbackVoid, CallsItsMemberAndIgnoresTheWidget) {
    Target target;
    std::unique_ptr<WidgetCallbackBase> callback =
        std::make_unique<WidgetCallbackVoid<Target>>(&target, &Target::plain);
    // A null widget will do, because the bound member takes no argument.
    callback->run(nullptr);
    EXPECT_EQ(target.calls, std::vector<std::string>{"plain"});
}

} // namespace
