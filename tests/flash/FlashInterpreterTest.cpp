// The interpreter's stack machine, branches, actions and context over action lists assembled
// by tests/support/swf_writer.py and run through the root clip's context: each case names the
// lines its list writes to the error log (traces and errors, in order).

#include "flash/FlashInterpreter.h"
#include "flash/Flash.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashContext.h"
#include "flash/FlashFrame.h"
#include "flash/FlashObject.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The name is also a key: the comparison with Ruffle looks it up in its map of exceptions, so
// renaming a case means renaming it there too.
struct ListCase {
    const char *name;
    const char *actions; // Python building the Actions `a`
    // Written without line ends, because runLists cuts one newline from each logged text before
    // the comparison.
    std::vector<std::string> lines;
};

// Writes one movie whose first frame holds one DoAction per list, in order.
void writeLists(const SwfFolder &folder, const std::string &file,
                const std::vector<std::string> &lists) {
    // The DoAction tags all come before the one ShowFrame, so they belong to frame 0, and a list's
    // place in the vector is its index among that frame's actions. Each list gets a new Actions
    // object under the name a, so no actions carry over.
    std::string code = "tags = [w.file_attributes()]\n";
    for (const std::string &list : lists)
        code += "a = w.Actions()\n" + list + "\ntags.append(w.do_action(a))\n";
    code += "tags += [w.show_frame(), w.end()]\n"
            "open('" +
            file + "', 'wb').write(w.movie(tags, version=8))\n";
    folder.python(code);
}

// Runs the root's first-frame lists through the root context, one entry each; what each
// wrote to the error log.
std::vector<std::vector<std::string>> runLists(Flash &movie) {
    // Calls the interpreter directly instead of playing the movie, which allows the log to be
    // split by list. Nothing here calls beginFrame, so the lists of one movie draw on the same
    // frame budget, and an endless loop among them uses up part of what the later ones need.
    std::vector<std::vector<std::string>> lines;
    FlashFrame *frame = movie.getRootSprite()->getFrame(0);
    FlashRef<FlashObject> root = movie.getRootObject();
    for (int i = 0; i < frame->getNumActions(); i++) {
        // A new recorder for each turn keeps the lines of one list apart from those of the next;
        // it ends with the turn.
        LogRecorder log;
        FlashVariable result;
        root->getContext()->runActions(result, frame->getActions(i), root);
        lines.push_back(log.texts("e"));
        // Just one newline is cut, so a traced empty string stays in the result as an empty line,
        // as StringExtract past the end expects.
        for (std::string &line : lines.back()) {
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
        }
    }
    return lines;
}

// The lists run in order in one root context, so variables and functions left by a case are still
// there for later ones, and f is defined again and again. Some cases rely on a name being unset on
// the root: 'level' and 'p' must read as undefined, and the recursion that shares registers starts
// with 'n' unset. A new case must not leave those names behind.
const std::vector<ListCase> &machineCases() {
    // Branch offsets count bytes from the end of the branch record. The If takes 5 bytes and each
    // Trace 1, so -6 reaches B and -7 reaches A; -8 is one byte too far, and the error reports
    // that -1. Forward, a jump of 2 into the 6-byte Push of 'x' leaves 2 - 6 = -4. Function sizes
    // work alike: a size of 2 over a 7-byte Push gives -5.
    static const std::vector<ListCase> cases = {
        {"end alone leaves the stack", "pass", {}},
        {"constant past the pool",
         "a.constant_pool(['x', 'y']).push(w.Constant(1), w.Constant(3))"
         ".op('Trace', 'Trace')",
         {"undefined", "y"}},
        {"register past four", "a.push(w.Register(5)).op('Trace')", {"undefined"}},
        {"jump 0", "a.raw(0x99, w.s16(0)).push('next').op('Trace')", {"next"}},
        // Records A and B are one-byte Traces, then a five-byte If on the pushed flags.
        {"if back to B",
         "a.push(False, 'b2', True, 'b1', 'a1').op('Trace', 'Trace')"
         ".raw(0x9d, w.s16(-6))",
         {"a1", "b1", "b2"}},
        {"if back to A",
         "a.push(False, 'b2', 'a2', True, 'b1', 'a1').op('Trace', 'Trace')"
         ".raw(0x9d, w.s16(-7))",
         {"a1", "b1", "a2", "b2"}},
        {"if before the list",
         "a.push(False, 'b2', 'a2', True, 'b1', 'a1').op('Trace', 'Trace')"
         ".raw(0x9d, w.s16(-8))",
         {"a1", "b1", "FlashInterpreter::runActions(): bad if offset -1", "a2", "b2"}},
        {"jump inside a record",
         "a.push('kept').raw(0x99, w.s16(2)).push('x').push('after')"
         ".op('Trace', 'Trace')",
         {"FlashInterpreter::runActions(): bad jump offset -4", "after", "kept"}},
        {"jump past the end",
         "a.raw(0x99, w.s16(100)).push('no').op('Trace')",
         {"FlashInterpreter::runActions(): bad jump offset 91"}},
        {"if on '0'",
         "a.push('0').if_('t').push('no').op('Trace').label('t')"
         ".push('yes').op('Trace')",
         {"yes"}},
        {"if on NaN",
         "a.push(float('nan')).if_('t').push('no').op('Trace').label('t')"
         ".push('yes').op('Trace')",
         {"yes"}},
        {"Add of strings", "a.push('2', '3').op('Add', 'Trace')", {"5"}},
        {"Add2 of strings", "a.push('2', '3').op('Add2', 'Trace')", {"23"}},
        {"BitURShift", "a.push(-8, 1).op('BitURShift', 'Trace')", {"2147483644"}},
        {"BitRShift", "a.push(-8, 1).op('BitRShift', 'Trace')", {"-4"}},
        {"shift count 33", "a.push(-8, 33).op('BitRShift', 'Trace')", {"-4"}},
        {"TypeOf undefined", "a.push(w.UNDEFINED).op('TypeOf', 'Trace')", {"undefined"}},
        {"TypeOf int", "a.push(3).op('TypeOf', 'Trace')", {"int"}},
        {"TypeOf clip", "a.push('_root').op('GetVariable', 'TypeOf', 'Trace')", {"object"}},
        {"StrictEquals 1 '1'", "a.push(1, '1').op('StrictEquals', 'Trace')", {"true"}},
        {"Enumerate in map order",
         "a.push('o', 'b', 1, 'a', 2, 2).op('InitObject', 'SetVariable')"
         ".push('o').op('Enumerate', 'Trace', 'Trace', 'Trace')",
         {"b", "a", "null"}},
        {"DefineLocal2 keeps a value",
         "a.push('v', 7).op('SetVariable').push('v')"
         ".op('DefineLocal2').push('v').op('GetVariable', 'Trace')",
         {"7"}},
        {"unknown action",
         "a.raw(0x2a).push('on').op('Trace')",
         {"FlashInterpreter::runActions(): unknown action 0x2a", "on"}},
        {"underflow gives undefined",
         "a.op('Trace')",
         {"FlashInterpreter::runActions(): stack underflow", "undefined"}},
        {"underflow of an operand",
         "a.push('b').op('Add2', 'Trace').op('Less2', 'Trace')",
         {"FlashInterpreter::runActions(): stack underflow", "undefinedb",
          "FlashInterpreter::runActions(): stack underflow",
          "FlashInterpreter::runActions(): stack underflow", "undefined"}},
        {"bad register",
         "a.push(1).store_register(4).store_register(255).push(w.Register(0))"
         ".op('Trace')",
         {"FlashInterpreter::runActions(): bad register 4",
          "FlashInterpreter::runActions(): bad register 255", "undefined"}},
        {"RandomNumber of 0",
         "a.push(0).op('RandomNumber', 'Trace').push(-5)"
         ".op('RandomNumber', 'Trace')",
         {"0", "0"}},
        {"count above the stack", "a.push(1, 'x', 0x7fffffff).op('InitArray', 'Trace')", {"x,1"}},
        {"Delete2 of a local",
         "a.push('v', 1).op('SetVariable').push('v').op('Delete2', 'Trace')"
         ".push('v').op('Delete2', 'Trace')",
         {"true", "false"}},
        // The SWF 4 substrings count characters from 1, as Flash and Ruffle do; an index
        // below 1 starts at the first, a negative count takes the rest, fractions are cut.
        // (Earlier cases expected indices from 0: "bcd" for index 1, which no movie wants.)
        {"StringExtract from 1", "a.push('abcdef', 1, 3).op('StringExtract', 'Trace')", {"abc"}},
        {"StringExtract from 0", "a.push('abcdef', 0, 3).op('StringExtract', 'Trace')", {"abc"}},
        {"StringExtract before the text",
         "a.push('abcdef', -2, 3).op('StringExtract', 'Trace')",
         {"abc"}},
        {"StringExtract to the end",
         "a.push('abcdef', 2, -1).op('StringExtract', 'Trace')",
         {"bcdef"}},
        {"StringExtract at the last", "a.push('abcdef', 6, 2).op('StringExtract', 'Trace')", {"f"}},
        {"StringExtract past the end",
         "a.push('abcdef', 7, 2).op('StringExtract', 'Trace').push('abcdef', 3, 100)"
         ".op('StringExtract', 'Trace')",
         {"", "cdef"}},
        {"StringExtract of fractions and texts",
         "a.push('abcdef', 1.9, 2.9).op('StringExtract', 'Trace').push('abcdef', '2', 'x')"
         ".op('StringExtract', 'Trace')",
         {"ab", ""}},
        {"MBStringExtract",
         "a.push('h\\u00e9llo', 1, 2).op('MBStringExtract', 'Trace').push('h\\u00e9llo', 2, 2)"
         ".op('MBStringExtract', 'Trace').push('h\\u00e9llo', 0, 2).op('MBStringExtract', 'Trace')",
         {"h\xc3\xa9", "\xc3\xa9l", "h\xc3\xa9"}},
        {"MBStringExtract at the ends",
         "a.push('h\\u00e9llo', -1, 9).op('MBStringExtract', 'Trace').push('h\\u00e9llo', 5, -1)"
         ".op('MBStringExtract', 'Trace').push('h\\u00e9llo', 6, 1).op('MBStringExtract', 'Trace')",
         {"h\xc3\xa9llo", "o", ""}},
        {"CharToAscii and back",
         "a.push('A').op('CharToAscii', 'Trace').push(66)"
         ".op('AsciiToChar', 'Trace')",
         {"65", "B"}},
        {"paths",
         "a.push('/:v', 5).op('SetVariable').push('_level0:v')"
         ".op('GetVariable', 'Trace')",
         {"5"}},
        {"built-in names",
         "a.push('Math').op('GetVariable', 'TypeOf', 'Trace').push('math')"
         ".op('GetVariable').push('PI').op('GetMember', 'Trace')",
         {"object", "3.14159"}},
        {"MovieClip is the clip",
         "a.push('MovieClip').op('GetVariable').push('_root')"
         ".op('GetVariable', 'Equals2', 'Trace')",
         {"true"}},
        {"InstanceOf",
         "a.push(w.UNDEFINED, 'o', 0).op('InitObject', 'InstanceOf', 'Trace')",
         {"false"}},
        // The body's size ends inside its Push, which is copied whole; the Push leaves its
        // value on the shared stack under the call's result.
        {"function size inside a record",
         "a.raw(0x9b, w.string('f') + w.u16(0) + w.u16(2)).push('in')"
         ".push(0, 'f').op('CallFunction', 'Pop', 'Trace')",
         {"FlashInterpreter::do_define_function(): bad function size -5", "in"}},
        {"anonymous pushed, named stored",
         "a.define_function('', [], w.Actions()).op('TypeOf', 'Trace')"
         ".define_function('g', [], w.Actions()).push('g').op('GetVariable', 'TypeOf', 'Trace')",
         {"object", "object"}},
        {"missing arguments undefined, extra ignored",
         "a.define_function('f', ['p', 'q'], w.Actions().push('p').op('GetVariable', 'Trace')"
         ".push('q').op('GetVariable', 'Trace'))"
         ".push(1, 1, 'f').op('CallFunction', 'Pop').push(3, 2, 1, 3, 'f')"
         ".op('CallFunction', 'Pop')",
         {"1", "undefined", "1", "2"}},
        {"preloads this and _root",
         "a.define_function2('f', [], w.Actions().push(w.Register(1)).op('TypeOf', 'Trace')"
         ".push(w.Register(2), '_root').op('GetVariable', 'Equals2', 'Trace'), registers=3,"
         " flags=0x41).push(0, 'f').op('CallFunction', 'Pop')",
         {"object", "true"}},
        {"registers shared by recursion",
         "b = w.Actions().push('n').op('GetVariable').if_('deep').push(5).store_register(1)"
         ".op('Pop').push('n', True).op('SetVariable').push(0, 'f').op('CallFunction', 'Pop')"
         ".label('deep').push(6).store_register(1).op('Pop').push(w.Register(1))"
         ".op('Return')\n"
         "a.define_function2('f', [], b, registers=2).push(0, 'f').op('CallFunction', 'Trace')",
         {"6"}},
        // Parameters are the call's own: each level of a recursion sees its argument, before
        // and after the inner call, and the clip holds no variable of that name afterwards.
        // (Earlier cases kept parameters as variables of the defining clip, so the outer levels
        // saw the innermost argument.)
        {"a recursion sees its own arguments",
         "b = w.Actions().push('level').op('GetVariable', 'Trace').push('level').op('GetVariable')"
         ".push(2).op('Less2', 'Not').if_('out').push('level').op('GetVariable', 'Increment')"
         ".push(1, 'f').op('CallFunction', 'Pop').label('out').push('level')"
         ".op('GetVariable', 'Trace')\n"
         "a.define_function('f', ['level'], b).push(0, 1, 'f').op('CallFunction', 'Pop')"
         ".push('level').op('GetVariable', 'TypeOf', 'Trace')",
         {"0", "1", "2", "2", "1", "0", "undefined"}},
        {"a parameter hides the clip's variable",
         "a.push('x', 5).op('SetVariable')"
         ".define_function('f', ['x'], w.Actions().push('x', 9).op('SetVariable')"
         ".push('x').op('GetVariable', 'Trace').push('y', 1).op('SetVariable'))"
         ".push(7, 1, 'f').op('CallFunction', 'Pop').push('x').op('GetVariable', 'Trace')"
         ".push('y').op('GetVariable', 'Trace')",
         {"9", "5", "1"}},
        {"a DefineFunction2 parameter without a register is the call's own",
         "b = w.Actions().push('n').op('GetVariable').if_('out').push(True, 1, 'g')"
         ".op('CallFunction', 'Pop').label('out').push('n').op('GetVariable', 'Trace')\n"
         "a.define_function2('g', [(0, 'n')], b, registers=2).push(False, 1, 'g')"
         ".op('CallFunction', 'Pop')",
         {"true", "false"}},
        {"a frame's functions do not see each other's parameters",
         "a.define_function('inner', [], w.Actions().push('p').op('GetVariable', 'TypeOf'"
         ", 'Trace')).define_function('outer', ['p'], w.Actions().push(0, 'inner')"
         ".op('CallFunction', 'Pop').push('p').op('GetVariable', 'Trace'))"
         ".push(3, 1, 'outer').op('CallFunction', 'Pop')",
         {"undefined", "3"}},
        {"return value",
         "a.define_function('f', ['x'], w.Actions().push('x')"
         ".op('GetVariable', 'Increment', 'Return')).push(41, 1, 'f')"
         ".op('CallFunction', 'Trace')",
         {"42"}},
        {"unknown function",
         "a.push(0, 'nothing').op('CallFunction', 'Trace')",
         {"FlashInterpreter::do_call_function(): can't run \"nothing\" function", "undefined"}},
        {"method of the prototype first",
         "a.define_function('C', [], w.Actions()).push('C').op('GetVariable').push('prototype')"
         ".op('GetMember').push('m').define_function('', [], w.Actions().push('proto')"
         ".op('Return')).op('SetMember').push(0, 'C').op('NewObject').store_register(0)"
         ".push('m').define_function('', [], w.Actions().push('own').op('Return'))"
         ".op('SetMember').push(0).push(w.Register(0)).push('m').op('CallMethod', 'Trace')",
         {"proto"}},
        {"clip with an empty method",
         "a.push(0, '_root').op('GetVariable').push('')"
         ".op('CallMethod', 'TypeOf', 'Trace')",
         {"object"}},
        {"this in a method",
         "a.push('o', 'who', 'me', 1).op('InitObject', 'SetVariable')"
         ".push('o').op('GetVariable').push('f').define_function('', [], w.Actions()"
         ".push('this').op('GetVariable').push('who').op('GetMember', 'Return'))"
         ".op('SetMember').push(0, 'o').op('GetVariable').push('f').op('CallMethod', 'Trace')",
         {"me"}},
        {"NewMethod in version 8 makes an object",
         "a.define_function('C', [], w.Actions().push('this').op('GetVariable').push('k', 3)"
         ".op('SetMember')).push(0, '_root').op('GetVariable').push('C').op('NewMethod')"
         ".op('PushDuplicate').op('TypeOf', 'Trace').push('k').op('GetMember', 'Trace')",
         {"object", "3"}},
        {"Extends and InstanceOf",
         "a.define_function('A', [], w.Actions()).define_function('B', [], w.Actions())"
         ".push('B').op('GetVariable').push('A').op('GetVariable', 'Extends')"
         ".push(0, 'B').op('NewObject').push('A').op('GetVariable', 'InstanceOf', 'Trace')",
         {"true"}},
        // Q extends P; Q's constructor (super preloaded into register 1, n in register 2)
        // calls super(n * 2) before it traces.
        {"super constructor chain",
         "a.define_function('P', ['n'], w.Actions().push('P ').push('n')"
         ".op('GetVariable', 'Add2', 'Trace'))"
         ".define_function2('Q', [(2, 'n')], w.Actions().push(w.Register(2), 2)"
         ".op('Multiply').push(1, w.Register(1), w.UNDEFINED)"
         ".op('CallMethod', 'Pop').push('Q').op('Trace'), registers=3, flags=0x10)"
         ".push('Q').op('GetVariable').push('P').op('GetVariable', 'Extends')"
         ".push(3, 1, 'Q').op('NewObject', 'Pop')",
         {"P 6", "Q"}},
    };
    // Callers get a reference to the same static list each time, so an index taken in one loop
    // names the same case in another.
    return cases;
}

} // namespace

// Writes the whole table into one movie, runs its lists through runLists and compares each list's
// log with the lines of its case, errors included.
TEST(FlashInterpreter, ListsWriteTheirLines) {
    SwfFolder folder("flash_interpreter");
    std::vector<std::string> lists;
    // The order is kept, since the results are matched to their cases by index alone.
    for (const ListCase &c : machineCases())
        lists.push_back(c.actions);
    writeLists(folder, "lists.swf", lists);
    RecordingMovie movie;
    LogRecorder log;
    ASSERT_TRUE(movie.load(folder.path("lists.swf").c_str())) << log.errors;
    std::vector<std::vector<std::string>> lines = runLists(movie);
    // Has to be an ASSERT: the loop below indexes the table by the number of results, and a
    // different count would pair lines with the wrong cases.
    ASSERT_EQ(lines.size(), machineCases().size());
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(lines[i], machineCases()[i].lines) << machineCases()[i].name;
    // Lists may leave values behind: the "bad register" case pushes a 1 that nothing pops. The
    // stack must still be empty here, so leftovers are dropped when an entry ends and cannot feed
    // the next list.
    EXPECT_EQ(movie.getInterpreter()->getStackTop(), 0);
}

// Budgets: an endless loop stops with its error and the next list still runs; recursion stops
// at its depth; pushes past the stack are dropped (their error logged a bounded number of
// times); registers past a DoAction's four store nothing; every entry leaves the stack as it
// found it.
TEST(FlashInterpreter, BudgetsStopRunawayLists) {
    SwfFolder folder("flash_budgets");
    // Five lists that run into a limit or follow one: a loop without end, a plain list to show
    // that the interpreter goes on, a function that calls itself without a stop, 2001 pushes, and
    // a register number out of range. The recursive function counts its calls in the root variable
    // depth before it calls itself, so the count includes the deepest call that ran.
    writeLists(folder, "budgets.swf",
               {"a.label('top').jump('top')", "a.push('after').op('Trace')",
                "a.define_function('f', [], w.Actions().push('depth').op('GetVariable', "
                "'Increment').push('depth').op('StackSwap', 'SetVariable').push(0, 'f')"
                ".op('CallFunction', 'Return')).push('depth', 0).op('SetVariable').push(0, 'f')"
                ".op('CallFunction', 'Trace').push('depth').op('GetVariable', 'Trace')",
                "for i in range(2000):\n    a.push(i)\na.push('x').op('Trace')",
                "a.push(1).store_register(255).push(w.Register(255)).op('Trace')"});
    RecordingMovie movie;
    LogRecorder log;
    ASSERT_TRUE(movie.load(folder.path("budgets.swf").c_str())) << log.errors;
    std::vector<std::vector<std::string>> lines = runLists(movie);
    // The lines are read by fixed index from here on, so a missing entry has to end the test
    // first.
    ASSERT_EQ(lines.size(), 5u);
    // The vector is compared as a whole: the loop is stopped with a single error, not one for
    // every record past the limit.
    EXPECT_EQ(lines[0],
              std::vector<std::string>{"FlashInterpreter::runActions(): too many actions"});
    // A list stopped by its budget ends alone; the entry after it starts with a budget of its own
    // as long as the frame's has not run out.
    EXPECT_EQ(lines[1], std::vector<std::string>{"after"});
    // The root list is one level; 255 calls run and the 256th is refused.
    EXPECT_EQ(lines[2],
              (std::vector<std::string>{"FlashInterpreter::runActions(): recursion is too deep",
                                        "undefined", "255"}));
    // 977 pushes overflow: the first Flash::LOG_REPEATS are logged and the rest counted.
    std::vector<std::string> overflows(Flash::LOG_REPEATS,
                                       "FlashInterpreter::runActions(): stack overflow");
    // The values 0 to 1023 fill the 1024 places, so the later numbers and the 'x' are dropped.
    // This line comes before the summary because the Trace runs while the list is still going, and
    // the count of unlogged errors is written after it.
    overflows.push_back("1023");
    // 2000 numbers and the 'x' make 2001 pushes; with 1024 places that is 977 errors, less the
    // ones already logged one by one. The formula follows LOG_REPEATS, but the stack size is
    // written out here and has to change together with the interpreter's.
    overflows.push_back(
        "FlashInterpreter::runActions(): " + std::to_string(2000 - 1024 + 1 - Flash::LOG_REPEATS) +
        " more errors of the list are not logged");
    // The Trace pops the last value that fit, 1023.
    EXPECT_EQ(lines[3], overflows);
    // The store logs the error, while reading the same register back gives undefined without a
    // second one. The pushed 1 stays on the stack, since storing to a register does not pop it.
    EXPECT_EQ(lines[4], (std::vector<std::string>{
                            "FlashInterpreter::runActions(): bad register 255", "undefined"}));
    // The fourth list leaves 1023 values and the fifth leaves one, so this shows that an entry
    // clears what it pushed even after an overflow.
    EXPECT_EQ(movie.getInterpreter()->getStackTop(), 0);
}

// The entries of one frame share a budget of MAX_FRAME_RECORDS records: once endless loops
// have spent it, the frame's further entries run nothing, silently, and the next frame runs
// them again.
TEST(FlashInterpreter, AFrameBudgetBoundsAllItsEntries) {
    SwfFolder folder("flash_frame_budget");
    // List 0 burns records until it is stopped, and list 1 is a cheap probe: whether it traces
    // tells if the frame still has budget.
    writeLists(folder, "frame.swf", {"a.label('top').jump('top')", "a.push('ran').op('Trace')"});
    RecordingMovie movie;
    LogRecorder log;
    ASSERT_TRUE(movie.load(folder.path("frame.swf").c_str())) << log.errors;
    FlashFrame *frame = movie.getRootSprite()->getFrame(0);
    FlashRef<FlashObject> root = movie.getRootObject();
    // Runs one list of the frame as an entry of its own and returns what it logged. It does not
    // call beginFrame, so repeated calls count as entries of one frame. The texts keep their
    // newlines, unlike those from runLists.
    auto run = [&](int list) {
        log.clear();
        FlashVariable result;
        root->getContext()->runActions(result, frame->getActions(list), root);
        return log.texts("e");
    };
    // The number of full endless loops that fit in a frame. The test needs the frame's limit to be
    // a multiple of the list's: a remainder would leave records over, and the probe below would
    // still trace.
    const int loops = FlashInterpreter::MAX_FRAME_RECORDS / FlashInterpreter::MAX_RECORDS;
    for (int i = 0; i < loops; i++)
        EXPECT_EQ(run(0), std::vector<std::string>{"FlashInterpreter::runActions(): too many "
                                                   "actions\n"});
    // An empty log, not an error: past the frame's budget an entry is skipped without a word, so a
    // movie with many handlers does not flood the log.
    EXPECT_EQ(run(1), std::vector<std::string>{});
    // Even the endless loop stays silent now. An error here would mean that it had started and run
    // into its own limit again.
    EXPECT_EQ(run(0), std::vector<std::string>{});
    // Renews the frame's budget; without this call the same list would go on running nothing.
    movie.getInterpreter()->beginFrame();
    EXPECT_EQ(run(1), std::vector<std::string>{"ran\n"});
    EXPECT_EQ(movie.getInterpreter()->getStackTop(), 0);
}

// The same lists played by Ruffle 0.6.0, one DoAction each after a marker: every case traces as
// Ruffle does (the player's error lines aside), except the cases listed here, where the player
// keeps its own rule on purpose and the first test checks that rule.
TEST(FlashInterpreter, ListsTraceAsInRuffleOrDifferOnPurpose) {
    // Keys are case names and have to match the table exactly. The lookup goes by the key alone,
    // so a name that matches no case has no effect, and its case would be compared with Ruffle.
    // The text records the rule that the player follows instead, for the reader of this list.
    const std::map<std::string, std::string> own = {
        {"TypeOf int", "kind names are the value's own (int)"},
        {"StrictEquals 1 '1'", "StrictEquals is Equals2"},
        {"Enumerate in map order", "names in the byte order of the member map"},
        {"registers shared by recursion", "registers belong to the list"},
        {"preloads this and _root", "preloads read when the function is defined"},
        {"unknown action", "Throw is not run"},
        {"if before the list", "a branch before the list goes on at its start"},
        {"jump inside a record", "a branch inside a record goes on after it"},
        {"if on NaN", "NaN is true"},
        {"TypeOf clip", "a clip's kind is object"},
        {"count above the stack", "counts are cut to the values on the stack"},
        {"MovieClip is the clip", "the clip is its context's MovieClip"},
        {"built-in names", "numbers by %g"},
        {"function size inside a record", "a body ending inside a record takes it whole"},
        {"anonymous pushed, named stored", "a function's kind is object"},
        {"method of the prototype first", "the prototype's method comes first"},
        {"clip with an empty method", "calling a clip gives the clip"},
    };
    SwfFolder folder("flash_interpreter_ruffle");
    std::vector<std::string> lists;
    // The marker carries the index in the table, not the place in the movie, so the numbers have
    // gaps where cases are left out. The skipped lists do not run in Ruffle at all, and a compared
    // case therefore must not depend on variables that one of them sets.
    for (size_t i = 0; i < machineCases().size(); i++) {
        // Ruffle's stack outlives a list, so a case it stops early would feed the next one.
        if (!own.count(machineCases()[i].name))
            lists.push_back("a.push('#case " + std::to_string(i) + "').op('Trace')\n" +
                            machineCases()[i].actions);
    }
    // A last marker, which shows later that the run got to the end of the frame.
    lists.push_back("a.push('#end').op('Trace')");
    writeLists(folder, "ruffle.swf", lists);
    std::string traces = folder.ruffleTraces("ruffle.swf");
    // Traces by case index, built from one flat output. Lines before the first marker have no case
    // yet and are dropped, which is what the start value -1 is for.
    std::map<int, std::vector<std::string>> ruffle;
    int current = -1;
    bool ended = false;
    std::istringstream lines(traces);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests for a prefix, and the 6 is the length of "#case ". A case
        // that itself traced a text starting this way would be taken for a marker.
        if (line.rfind("#case ", 0) == 0)
            current = std::stoi(line.substr(6));
        else if (line == "#end")
            ended = true;
        else if (current >= 0)
            ruffle[current].push_back(line);
    }
    // Without the end marker a run cut short would look like cases that trace nothing, so the test
    // stops here and shows the raw output.
    ASSERT_TRUE(ended) << traces;
    int compared = 0;
    for (size_t i = 0; i < machineCases().size(); i++) {
        const ListCase &c = machineCases()[i];
        if (own.count(c.name))
            continue;
        std::vector<std::string> ours;
        // Ruffle's output has none of the player's error lines, so they are taken out by their
        // prefix: the "underflow gives undefined" case keeps just "undefined". A traced value that
        // began with "Flash" would be dropped too, so such a case cannot be compared.
        for (const std::string &line : c.lines) {
            if (line.rfind("Flash", 0) != 0)
                ours.push_back(line);
        }
        // For a case that traced nothing in Ruffle, operator[] makes an empty list, which is the
        // right answer for "end alone leaves the stack".
        EXPECT_EQ(ours, ruffle[int(i)]) << c.name;
        compared++;
    }
    // A lower bound on the cases really compared, so that a growing list of exceptions cannot
    // quietly empty this test.
    EXPECT_GE(compared, 25);
}

// A function reaches its defining context through the clip it holds: once that clip has no
// context (removed or cleared), calls run nothing, log it and give undefined.
TEST(FlashInterpreter, FunctionsWithoutTheirClipRunNothing) {
    SwfFolder folder("flash_functions_owner");
    // Defining and calling are two separate lists, so the owner can be taken away between them
    // while f stays a variable of the root.
    writeLists(folder, "owner.swf",
               {"a.define_function('f', [], w.Actions().push('ran').op('Trace'))",
                "a.push(0, 'f').op('CallFunction', 'Trace')"});
    RecordingMovie movie;
    LogRecorder log;
    ASSERT_TRUE(movie.load(folder.path("owner.swf").c_str())) << log.errors;
    FlashFrame *frame = movie.getRootSprite()->getFrame(0);
    FlashRef<FlashObject> root = movie.getRootObject();
    FlashVariable result;
    // Runs the definition alone. The function is then fetched as a member of the root object,
    // where a named function is stored.
    root->getContext()->runActions(result, frame->getActions(0), root);
    FlashVariable function;
    ASSERT_TRUE(root->getMember("f", function));
    // The body is the action list that the function value holds, and a change to its owner is seen
    // by later calls of f.
    FlashRef<FlashActionList> body = function.getActionsSafe();
    ASSERT_TRUE(body);
    // Checked before the owner is removed: it shows that the context comes from the clip, so that
    // the failure below can be put down to the missing owner.
    EXPECT_EQ(body->getContext(), root->getContext());
    // An empty reference stands in for a clip that is gone; the root itself stays alive, so the
    // calling list still has a context to run in.
    body->setOwner(FlashRef<FlashObject>());
    // A second recorder, started after the definition has run, so that it holds the lines of the
    // call alone.
    LogRecorder calls;
    root->getContext()->runActions(result, frame->getActions(1), root);
    // The name f is still found, so the error is about the context and not about an unknown
    // function. The call gives undefined, the calling list goes on to trace it, and 'ran' does not
    // appear.
    EXPECT_EQ(calls.texts("e"),
              (std::vector<std::string>{"FlashInterpreter::runFunction(): context is NULL\n",
                                        "undefined\n"}));
}
