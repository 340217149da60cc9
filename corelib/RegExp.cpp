#include "corelib/RegExp.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "corelib/Log.h"

#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

namespace {

// Program instructions, one byte each with their operands after them. Jump displacements are
// 32-bit, relative to the end of the jump instruction, so no pattern outgrows them.
enum Opcode : unsigned char {
    End,
    LineStart,
    LineEnd,
    ByteSet,       // 32-byte bit set
    Literal,       // the byte
    AnyByte,       // anything but a newline
    GroupStart,    // register
    GroupEnd,      // register
    BackRef,       // register
    Jump,          // displacement
    LoopJump,      // displacement to the loop's push failure
    PushFailure,   // displacement of the resume point
    UpdateFailure, // as LoopJump, for a loop that keeps one failure point
    PushDummy,     // displacement into the loop body
    TextStart,
    TextEnd,
    WordStart,
    WordEnd,
    WordBoundary,
    NotWordBoundary,
    WordClass,    // class
    NotWordClass, // class
};

constexpr int JumpSize = 5;
constexpr int NumRegisters = 64;
constexpr int MaxOpenGroups = 99;
constexpr int MaxPendingJumps = 100;
constexpr int InlineFailures = 128;
constexpr int MaxFailures = 4100;

// The work one match, search or replace may do, in executed instructions: far more than any
// sane pattern needs (a few per subject byte and alternative), far less than the exponential
// time that nested loops such as '((a+)+)+b' take on a long subject.
constexpr long long BaseSteps = 1000000;
constexpr long long StepsPerByte = 1000;

// What regexpr_match answers besides a match length.
constexpr int NoMatch = -1;
constexpr int FailureStackExhausted = -2;
constexpr int TooManySteps = -3;

const char *failureReason(int result) {
    return result == TooManySteps ? "Too many matching steps" : "Failure stack exhausted";
}

int instructionSize(unsigned char op) {
    switch (op) {
    case ByteSet:
        return 33;
    case Literal:
    case GroupStart:
    case GroupEnd:
    case BackRef:
    case WordClass:
    case NotWordClass:
        return 2;
    case Jump:
    case LoopJump:
    case PushFailure:
    case UpdateFailure:
    case PushDummy:
        return JumpSize;
    default:
        return 1;
    }
}

bool isJump(unsigned char op) {
    return op >= Jump && op <= PushDummy;
}

bool isWordByte(unsigned char c) {
    return String::isalpha(c) || String::isdigit(c);
}

bool takesOneByte(unsigned char op) {
    return op == Literal || op == ByteSet || op == AnyByte || op == WordClass || op == NotWordClass;
}

// The growable program buffer. Growth failure is remembered and reported once at the end.
struct Program {
    unsigned char *code = nullptr;
    int capacity = 0;
    int length = 0;
    bool outOfMemory = false;

    ~Program() { free(code); }

    bool reserve(int extra) {
        if (length + extra <= capacity) {
            return true;
        }
        int size = capacity > 0 ? capacity : 256;
        while (size < length + extra) {
            size *= 2;
        }
        void *grown = realloc(code, static_cast<size_t>(size));
        if (grown == nullptr) {
            outOfMemory = true;
            return false;
        }
        code = static_cast<unsigned char *>(grown);
        capacity = size;
        return true;
    }

    // Opens `size` bytes at `pos`, moving the code after it; returns null when out of memory.
    unsigned char *insert(int pos, int size) {
        if (!reserve(size)) {
            return nullptr;
        }
        memmove(code + pos + size, code + pos, static_cast<size_t>(length - pos));
        length += size;
        return code + pos;
    }

    void emit(unsigned char op) { emit(op, &op, 0); }
    void emit(unsigned char op, unsigned char operand) { emit(op, &operand, 1); }
    void emit(unsigned char op, const unsigned char *operand, int size) {
        unsigned char *at = insert(length, 1 + size);
        if (at != nullptr) {
            at[0] = op;
            memcpy(at + 1, operand, static_cast<size_t>(size));
        }
    }

    // Positions are meaningless once growth has failed, so jumps are then not written.
    void putJump(int pos, unsigned char op, int target) {
        if (outOfMemory) {
            return;
        }
        int displacement = target - (pos + JumpSize);
        code[pos] = op;
        memcpy(code + pos + 1, &displacement, sizeof(displacement));
    }
    void insertJump(int pos, unsigned char op, int target) {
        if (insert(pos, JumpSize) != nullptr) {
            putJump(pos, op, target);
        }
    }
    void emitJump(unsigned char op, int target) { insertJump(length, op, target); }
    int target(int pos) const {
        int displacement;
        memcpy(&displacement, code + pos + 1, sizeof(displacement));
        return pos + JumpSize + displacement;
    }
};

// One-pass compiler: recursive descent over alternatives, sequences and postfix operators.
// Nesting is bounded by MaxOpenGroups, so the recursion is too.
class Compiler {
public:
    Compiler(const char *pattern, Program &program)
        : text(reinterpret_cast<const unsigned char *>(pattern)),
          length(static_cast<int>(strlen(pattern))), program(program) {}

    int groupCount() const { return groups; }

    const char *compile() {
        if (alternatives() && pos < length) {
            fail("Badly placed parenthesis");
        }
        program.emit(End);
        if (error == nullptr && program.outOfMemory) {
            error = "Out of memory";
        }
        return error;
    }

private:
    bool fail(const char *message) {
        if (error == nullptr) {
            error = message;
        }
        return false;
    }

    // Alternatives up to a ')' or the end: each but the last is entered through a push failure
    // that resumes at the next one, and leaves through a jump to the end of the whole.
    bool alternatives() {
        int start = program.length;
        VectorStack<int, 8> exits;
        for (;;) {
            if (!sequence()) {
                return false;
            }
            if (pos >= length || text[pos] != '|') {
                break;
            }
            pos++;
            if (++pendingJumps > MaxPendingJumps) {
                return fail("Regular expression too complex");
            }
            // The jump moves along when the push failure goes in before it.
            exits.append(program.length + JumpSize);
            program.emitJump(Jump, program.length);
            program.insertJump(start, PushFailure, program.length + JumpSize);
            start = program.length;
        }
        for (int exit : exits) {
            program.putJump(exit, Jump, program.length);
        }
        pendingJumps -= exits.size();
        return !program.outOfMemory;
    }

    // Operands and their postfix operators up to a '|', a ')' or the end.
    bool sequence() {
        bool beginning = true;
        int operand = -1;
        while (pos < length && text[pos] != '|' && text[pos] != ')') {
            unsigned char c = text[pos++];
            int start = program.length;
            bool ok = true;
            switch (c) {
            case '^':
                ok = beginning ? (program.emit(LineStart), true)
                               : fail("Badly placed special character");
                start = -1;
                break;
            case '$':
                ok = pos >= length || text[pos] == '|' || text[pos] == ')'
                         ? (program.emit(LineEnd), true)
                         : fail("Badly placed special character");
                start = -1;
                break;
            case '*':
            case '+':
            case '?':
                ok = !beginning && operand >= 0 ? repeat(operators(c), operand)
                                                : fail("Badly placed special character");
                start = operand;
                break;
            case '(':
                ok = group();
                break;
            case '[':
                ok = byteSet();
                break;
            case '\\':
                ok = escape();
                break;
            case '.':
                program.emit(AnyByte);
                break;
            default:
                program.emit(Literal, c);
                break;
            }
            if (!ok) {
                return false;
            }
            operand = start;
            beginning = false;
        }
        return true;
    }

    // Operators that follow one another apply to the same operand; they are merged into the
    // one operator that matches the same texts ('a+?' is 'a*', 'a??' is 'a?'), since nesting
    // a loop per operator would only multiply the ways to match.
    unsigned char operators(unsigned char op) {
        for (; pos < length && strchr("*+?", text[pos]) != nullptr; pos++) {
            op = op == text[pos] ? op : '*';
        }
        return op;
    }

    // Loops are laid out as [push dummy] L: push failure (to exit); body; loop jump (to L).
    bool repeat(unsigned char op, int start) {
        if (op == '?') {
            program.insertJump(start, PushFailure, program.length + JumpSize);
            return true;
        }
        program.insertJump(start, PushFailure, program.length + 2 * JumpSize);
        program.emitJump(LoopJump, start);
        if (op == '+') {
            program.insertJump(start, PushDummy, start + 2 * JumpSize);
        }
        return true;
    }

    bool group() {
        if (++openGroups > MaxOpenGroups) {
            return fail("Regular expression too complex");
        }
        int reg = groups < NumRegisters - 1 ? ++groups : 0;
        if (reg != 0) {
            program.emit(GroupStart, static_cast<unsigned char>(reg));
        }
        if (!alternatives()) {
            return false;
        }
        if (pos >= length) {
            return fail("Badly placed parenthesis");
        }
        pos++;
        openGroups--;
        if (reg != 0) {
            program.emit(GroupEnd, static_cast<unsigned char>(reg));
        }
        return true;
    }

    bool byteSet() {
        unsigned char bits[32] = {};
        bool negate = pos < length && text[pos] == '^';
        pos += negate ? 1 : 0;
        for (bool first = true;; first = false) {
            if (pos >= length) {
                return fail("Regular expression ends prematurely");
            }
            unsigned char low = text[pos++];
            if (low == ']' && !first) {
                break;
            }
            unsigned char high = low;
            if (pos + 1 < length && text[pos] == '-' && text[pos + 1] != ']') {
                high = text[pos + 1];
                pos += 2;
            }
            for (int b = low; b <= high; b++) {
                bits[b / 8] |= static_cast<unsigned char>(1 << (b % 8));
            }
        }
        for (unsigned char &bit : bits) {
            bit = negate ? static_cast<unsigned char>(~bit) : bit;
        }
        program.emit(ByteSet, bits, 32);
        return true;
    }

    bool escape() {
        if (pos >= length) {
            return fail("Regular expression ends prematurely");
        }
        unsigned char c = text[pos++];
        if (c == '0') {
            return fail("Bad match register number");
        }
        if (c >= '1' && c <= '9') {
            program.emit(BackRef, static_cast<unsigned char>(c - '0'));
            return true;
        }
        static const struct {
            unsigned char c;
            unsigned char op;
        } escapes[] = {{'w', WordClass}, {'W', NotWordClass}, {'<', WordStart},
                       {'>', WordEnd},   {'b', WordBoundary}, {'B', NotWordBoundary},
                       {'`', TextStart}, {'\'', TextEnd}};
        for (const auto &e : escapes) {
            if (e.c == c) {
                e.op == WordClass || e.op == NotWordClass ? program.emit(e.op, 0)
                                                          : program.emit(e.op);
                return true;
            }
        }
        program.emit(Literal, c);
        return true;
    }

    const unsigned char *text;
    int length;
    int pos = 0;
    Program &program;
    int groups = 0;
    int openGroups = 0;
    int pendingJumps = 0;
    const char *error = nullptr;
};

// The bytes that can begin a match from `start`, following every path of the program up to the
// first byte-consuming instruction. `cautious` is for a loop's continuation: there a zero-width
// test could succeed at an earlier position, so it counts as able to begin with any byte.
struct FirstBytes {
    unsigned char map[256] = {};
    int emptyMatch = 0; // 1: reaches the end; 2: reaches it only through a line end

    void markAll() { memset(map, 1, sizeof(map)); }

    void walk(const Program &program, int start, int stop, bool cautious) {
        Vector<unsigned char> visited;
        visited.resize(program.length);
        memset(visited.get(), 0, static_cast<size_t>(program.length));
        VectorStack<int, 32> pending;
        pending.append(start);
        while (pending.size() > 0) {
            int pc = *pending.last();
            pending.remove(pending.size() - 1, 1);
            while (pc >= 0 && pc != stop && !visited[pc]) {
                visited[pc] = 1;
                pc = step(program, pc, cautious, pending);
            }
        }
    }

    // Takes in one instruction; returns the next one to follow, or -1 where the path ends.
    int step(const Program &program, int pc, bool cautious, Vector<int> &pending) {
        const unsigned char *at = program.code + pc;
        switch (at[0]) {
        case End:
            emptyMatch = 1;
            return -1;
        case LineEnd:
            // Positions before a newline can match too, not only the end of the text.
            if (cautious) {
                markAll();
                return -1;
            }
            map[static_cast<unsigned char>('\n')] = 1;
            emptyMatch = emptyMatch == 1 ? 1 : 2;
            return -1;
        case LineStart:
        case TextStart:
        case TextEnd:
        case WordStart:
        case WordEnd:
        case WordBoundary:
        case NotWordBoundary:
            if (cautious) {
                markAll();
                return -1;
            }
            return pc + 1;
        case GroupStart:
        case GroupEnd:
            return pc + 2;
        case ByteSet:
            for (int b = 0; b < 256; b++) {
                map[b] |= (at[1 + b / 8] >> (b % 8)) & 1;
            }
            return -1;
        case Literal:
            map[at[1]] = 1;
            return -1;
        case AnyByte:
            markClass([](unsigned char c) { return c != '\n'; });
            return -1;
        case WordClass:
            markClass(isWordByte);
            return -1;
        case NotWordClass:
            markClass([](unsigned char c) { return !isWordByte(c); });
            return -1;
        case BackRef:
            markAll();
            emptyMatch = 1;
            return -1;
        case PushFailure:
            pending.append(program.target(pc));
            return pc + JumpSize;
        default: // the other jumps
            return program.target(pc);
        }
    }

    template <class Test>
    void markClass(Test test) {
        for (int b = 0; b < 256; b++) {
            map[b] |= test(static_cast<unsigned char>(b)) ? 1 : 0;
        }
    }
};

/* Finds the next position whose byte can begin a match. One such byte is looked for with
 * memchr; a set of up to MaxScanRanges byte ranges sixteen bytes at a time; a larger set byte by
 * byte in the map. Positions it passes over are ones the matcher would fail at before any step.
 */
class StartScan {
public:
    void build(const FirstBytes &first) {
        memcpy(map, first.map, sizeof(map));
        single = -1;
        ranges = 0;
        for (int b = 0; b < 256; b++) {
            if (!map[b] || (b > 0 && map[b - 1])) {
                continue;
            }
            if (ranges == MaxScanRanges) {
                ranges = 0;
                return;
            }
            int end = b;
            while (end < 255 && map[end + 1]) {
                end++;
            }
            single = ranges == 0 && end == b ? b : -1;
            low[ranges] = _mm_set1_epi8(static_cast<char>(b));
            span[ranges++] = _mm_set1_epi8(static_cast<char>(end - b));
        }
    }

    bool findsOneByte() const { return single >= 0; }

    // The first position from `pos` on whose byte is in the set, or `length`.
    int next(const unsigned char *text, int length, int pos) const {
        if (single >= 0) {
            const void *found = memchr(text + pos, single, static_cast<size_t>(length - pos));
            return found != nullptr
                       ? static_cast<int>(static_cast<const unsigned char *>(found) - text)
                       : length;
        }
        if (ranges > 0 && length >= 16) {
            return scanBlocks(text, length, pos);
        }
        while (pos < length && !map[text[pos]]) {
            pos++;
        }
        return pos;
    }

private:
    static constexpr int MaxScanRanges = 3;

    // Sixteen bytes at a time; the last block ends at the text's end and overlaps the one
    // before, whose bytes it ignores.
    int scanBlocks(const unsigned char *text, int length, int pos) const {
        for (; pos + 16 <= length; pos += 16) {
            unsigned hits = inRanges(load(text + pos));
            if (hits != 0) {
                return pos + __builtin_ctz(hits);
            }
        }
        if (pos < length) {
            unsigned hits = inRanges(load(text + length - 16)) >> (pos - (length - 16));
            pos = hits != 0 ? pos + __builtin_ctz(hits) : length;
        }
        return pos;
    }

    static __m128i load(const unsigned char *at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    }

    // One bit per byte in the set: b is in low..low+span when b-low, wrapping, is at most span.
    unsigned inRanges(__m128i bytes) const {
        __m128i hit = _mm_setzero_si128();
        for (int i = 0; i < ranges; i++) {
            __m128i offset = _mm_sub_epi8(bytes, low[i]);
            __m128i limit = _mm_min_epu8(offset, span[i]);
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(limit, offset));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    }

    unsigned char map[256] = {};
    int single = -1; // the set's only byte
    int ranges = 0;  // 0: the set is scanned in the map
    __m128i low[MaxScanRanges] = {};
    __m128i span[MaxScanRanges] = {};
};

// A loop whose body has no jumps and cannot begin with a byte that can begin what follows the
// loop never needs to resume inside an earlier iteration: it keeps one failure point and moves
// it forward instead of stacking one per iteration.
void optimizeLoops(Program &program) {
    for (int pc = 0; pc < program.length; pc += instructionSize(program.code[pc])) {
        if (program.code[pc] != LoopJump) {
            continue;
        }
        int loop = program.target(pc);
        int body = loop + JumpSize;
        bool simple = true;
        for (int i = body; i < pc && simple; i += instructionSize(program.code[i])) {
            simple = !isJump(program.code[i]);
        }
        if (!simple) {
            continue;
        }
        FirstBytes first, next;
        first.walk(program, body, pc, false);
        next.walk(program, program.target(loop), -1, true);
        for (int b = 0; b < 256 && simple; b++) {
            simple = !(first.map[b] && next.map[b]);
        }
        if (simple) {
            program.code[pc] = UpdateFailure;
        }
    }
}

/* A byte that every match contains, for programs whose only branches are loops that keep one
 * failure point and take a byte in every iteration, without back-references. There an attempt
 * runs each instruction at most once per byte of the text after it plus once, so while the
 * steps left exceed what every remaining attempt could take, the positions after the byte's
 * last occurrence need not be tried: none of them can match, and none could run out of steps.
 */
class RequiredByte {
public:
    void find(const Program &program) {
        byte = -1;
        size = program.length;
        // Positions that a jump or a resume point passes over forwards; a byte test outside them
        // is on every path to the end.
        Vector<int> passed;
        passed.resize(program.length + 1);
        memset(passed.get(), 0, sizeof(int) * static_cast<size_t>(program.length + 1));
        for (int pc = 0; pc < program.length; pc += instructionSize(program.code[pc])) {
            unsigned char op = program.code[pc];
            if (op == BackRef || op == Jump || op == LoopJump ||
                (op == UpdateFailure && !takesBytes(program, program.target(pc), pc))) {
                return;
            }
            if (op == PushFailure || op == PushDummy) {
                passOver(passed, pc + JumpSize, program.target(pc));
            }
            if (op == PushDummy) {
                passOver(passed, pc + JumpSize, program.target(pc + JumpSize));
            }
        }
        if (!onlyLoopsBranch(program)) {
            return;
        }
        int depth = 0;
        for (int pc = 0; pc < program.length && byte < 0; pc += instructionSize(program.code[pc])) {
            depth += passed[pc];
            byte = depth == 0 && program.code[pc] == Literal ? program.code[pc + 1] : -1;
        }
    }

    // The last position an attempt from `start` on can match at: `length` when the program has
    // no required byte or the steps left might run out, else the byte's last occurrence
    // (start - 1 when there is none).
    int lastStart(const unsigned char *text, int length, int start, long long steps) const {
        long long remaining = length - start;
        if (byte < 0 || remaining > MaxSkipped ||
            steps / size < (remaining + 1) * (remaining + 2)) {
            return length;
        }
        const void *last = memrchr(text + start, byte, static_cast<size_t>(length - start));
        return last != nullptr ? static_cast<int>(static_cast<const unsigned char *>(last) - text)
                               : start - 1;
    }

private:
    // Longer texts than this cannot have the steps for a skip anyway.
    static constexpr long long MaxSkipped = 1 << 20;

    // Whether the loop body between its head and its update takes a byte whenever it matches.
    static bool takesBytes(const Program &program, int head, int update) {
        for (int pc = head + JumpSize; pc < update; pc += instructionSize(program.code[pc])) {
            if (takesOneByte(program.code[pc])) {
                return true;
            }
        }
        return false;
    }

    // Whether every failure point pushed is the head of a loop that keeps one.
    static bool onlyLoopsBranch(const Program &program) {
        Vector<unsigned char> heads;
        heads.resize(program.length);
        memset(heads.get(), 0, static_cast<size_t>(program.length));
        for (int pc = 0; pc < program.length; pc += instructionSize(program.code[pc])) {
            if (program.code[pc] == UpdateFailure) {
                heads[program.target(pc)] = 1;
            }
        }
        for (int pc = 0; pc < program.length; pc += instructionSize(program.code[pc])) {
            if (program.code[pc] == PushFailure && !heads[pc]) {
                return false;
            }
        }
        return true;
    }

    // Marks the instructions from `from` up to `to`, both instruction starts.
    static void passOver(Vector<int> &passed, int from, int to) {
        if (to > from) {
            passed[from]++;
            passed[to]--;
        }
    }

    int byte = -1;
    int size = 1;
};

struct Failure {
    int pc; // where to resume; for a dummy point, the exit of its loop
    int pos;
    bool dummy;
};

// The matcher's failure points: InlineFailures in place, then up to MaxFailures on the heap.
class FailureStack {
public:
    ~FailureStack() {
        if (points != inlinePoints) {
            free(points);
        }
    }

    bool push(int pc, int pos, bool dummy) {
        if (count == capacity && !grow()) {
            return false;
        }
        points[count++] = Failure{pc, pos, dummy};
        return true;
    }

    // The most recent point that resumes at a loop's exit: the current iteration's.
    Failure *findLoop(int exit) {
        for (int i = count - 1; i >= 0; i--) {
            if (points[i].pc == exit) {
                return points + i;
            }
        }
        return nullptr;
    }

    Failure *top() { return count > 0 ? points + count - 1 : nullptr; }
    int size() const { return count; }
    void clear() { count = 0; }

    // Pops to the newest real point; false when none is left.
    bool pop(Failure &failure) {
        while (count > 0) {
            failure = points[--count];
            if (!failure.dummy) {
                return true;
            }
        }
        return false;
    }

private:
    bool grow() {
        if (capacity >= MaxFailures) {
            return false;
        }
        int size = capacity * 4 < MaxFailures ? capacity * 4 : MaxFailures;
        Failure *grown =
            static_cast<Failure *>(malloc(sizeof(Failure) * static_cast<size_t>(size)));
        if (grown == nullptr) {
            return false;
        }
        memcpy(grown, points, sizeof(Failure) * static_cast<size_t>(count));
        if (points != inlinePoints) {
            free(points);
        }
        points = grown;
        capacity = size;
        return true;
    }

    Failure inlinePoints[InlineFailures];
    Failure *points = inlinePoints;
    int count = 0;
    int capacity = InlineFailures;
};

struct Registers {
    int start[NumRegisters];
    int end[NumRegisters];
};

/* Where each open group started. This is part of the backtracking state: a start recorded
 * after a failure point is undone when the matcher resumes at that point, so a group's end
 * always pairs with a start of the same path, and a span never ends before it starts. Undoing
 * uses a trail of overwritten starts; a group written again while the same failure point is on
 * top needs no second entry.
 */
class OpenedGroups {
public:
    int start(int reg) const { return opened[reg]; }

    void open(int reg, int pos, int height) {
        if (height > 0 && trailedAt[reg] != height) {
            trail.append(Saved{height, reg, opened[reg], trailedAt[reg]});
            trailedAt[reg] = height;
        }
        opened[reg] = pos;
    }

    // The matcher resumes at the failure point that leaves `height` points on the stack.
    void backtrack(int height) {
        while (trail.size() > 0 && trail.last()->height > height) {
            const Saved &saved = *trail.last();
            opened[saved.reg] = saved.pos;
            trailedAt[saved.reg] = saved.trailedAt;
            trail.remove(trail.size() - 1, 1);
        }
    }

private:
    struct Saved {
        int height; // failure points on the stack when the start was overwritten
        int reg;
        int pos;
        int trailedAt;
    };

    int opened[NumRegisters] = {};
    int trailedAt[NumRegisters] = {};
    VectorStack<Saved, 32> trail;
};

// The word tests, which look at the bytes on both sides of the position; -1 on failure, else
// the new position.
int testWord(unsigned char op, const unsigned char *text, int length, int p) {
    bool before = p > 0 && isWordByte(text[p - 1]);
    bool after = p < length && isWordByte(text[p]);
    bool more = p < length;
    switch (op) {
    case WordStart:
        return after && !before ? p : -1;
    case WordEnd:
        return before && !after ? p : -1;
    case WordBoundary:
        return p == 0 || !more || before != after ? p : -1;
    case NotWordBoundary:
        return p > 0 && more && before == after ? p : -1;
    case WordClass:
        return after ? p + 1 : -1;
    case NotWordClass:
        return more && !after ? p + 1 : -1;
    default:
        return -1;
    }
}

// Tests of one instruction that consumes nothing or one byte, without jumps; -1 on failure,
// else the new position. Inlined in the matcher's loops, where most steps run it.
[[gnu::always_inline]] inline int test(const unsigned char *at, const unsigned char *text,
                                       int length, int p) {
    bool more = p < length;
    switch (at[0]) {
    case Literal:
        return more && text[p] == at[1] ? p + 1 : -1;
    case ByteSet:
        return more && (at[1 + text[p] / 8] >> (text[p] % 8)) & 1 ? p + 1 : -1;
    case AnyByte:
        return more && text[p] != '\n' ? p + 1 : -1;
    case LineStart:
        return p == 0 || text[p - 1] == '\n' ? p : -1;
    case LineEnd:
        return !more || text[p] == '\n' ? p : -1;
    case TextStart:
        return p == 0 ? p : -1;
    case TextEnd:
        return !more ? p : -1;
    default:
        return testWord(at[0], text, length, p);
    }
}

// Repeats a loop that keeps one failure point and whose body is one instruction that takes one
// byte, from the point where its update has just moved the failure point to `p`. Each byte
// taken costs the two steps that the body and the update would have run, while the steps
// last; the matcher then goes on at the body, which fails or runs out of steps there.
int repeatByte(const unsigned char *body, const unsigned char *update, const unsigned char *text,
               int length, int p, long long &steps) {
    if (body + instructionSize(body[0]) != update || !takesOneByte(body[0])) {
        return p;
    }
    int next;
    while (steps >= 2 && (next = test(body, text, length, p)) >= 0) {
        p = next;
        steps -= 2;
    }
    return p;
}

/* The matcher's working state. Each RegExp keeps one for all the positions and operations it
 * runs, so that an attempt sets up no more than the registers of the pattern's groups: a failed
 * attempt leaves no failure points and no trailed group starts behind, and any other outcome
 * leaves ones that the next attempt drops.
 */
struct Matcher {
    // The spans of the last match: 0 is the whole match, 1 to `groups` the groups, -1 unset.
    // The registers beyond `groups` stay unset.
    Registers regs;
    OpenedGroups opened;
    FailureStack failures;
    int groups = 0;
    bool written = false; // whether a group span is recorded since the registers were unset

    Matcher() { setGroups(0); }

    // Makes every register unset again, for a program with `count` groups.
    void setGroups(int count) {
        memset(&regs, 0xff, sizeof(regs));
        groups = count;
        written = false;
    }

    // Readies the state for an attempt at a new position.
    void reset() {
        for (int r = 1; written && r <= groups; r++) {
            regs.start[r] = -1;
            regs.end[r] = -1;
        }
        written = false;
        failures.clear();
        opened.backtrack(0);
    }
};

// The body of regexpr_match, with the steps left in a local variable of the caller.
int runProgram(const Program &program, const unsigned char *text, int length, int pos,
               Matcher &matcher, long long &steps) {
    // A group's span is recorded when the group ends; a start without an end (an iteration
    // that failed half-way) leaves the last recorded span in place.
    Registers &regs = matcher.regs;
    OpenedGroups &opened = matcher.opened;
    FailureStack &failures = matcher.failures;
    const unsigned char *code = program.code;
    int pc = 0;
    int p = pos;
    for (;;) {
        if (--steps < 0) {
            return TooManySteps;
        }
        const unsigned char *at = code + pc;
        int next = -1;
        switch (at[0]) {
        case End:
            regs.start[0] = pos;
            regs.end[0] = p;
            return p - pos;
        case GroupStart:
            opened.open(at[1], p, failures.size());
            pc += 2;
            continue;
        case GroupEnd:
            regs.start[at[1]] = opened.start(at[1]);
            regs.end[at[1]] = p;
            matcher.written = true;
            pc += 2;
            continue;
        case BackRef: {
            int r = at[1];
            int size = regs.end[r] - regs.start[r];
            if (regs.end[r] >= 0 && p + size <= length &&
                memcmp(text + regs.start[r], text + p, static_cast<size_t>(size)) == 0) {
                p += size;
                pc += 2;
                continue;
            }
            break;
        }
        case Jump:
            pc = program.target(pc);
            continue;
        case PushFailure:
            if (!failures.push(program.target(pc), p, false)) {
                return FailureStackExhausted;
            }
            pc += JumpSize;
            continue;
        case PushDummy:
            if (!failures.push(program.target(pc + JumpSize), p, true)) {
                return FailureStackExhausted;
            }
            pc = program.target(pc);
            continue;
        case LoopJump:
        case UpdateFailure: {
            int loop = program.target(pc);
            Failure *iteration = failures.findLoop(program.target(loop));
            if (iteration != nullptr && iteration->pos == p) {
                // The iteration matched nothing: repeating it could only do the same again.
                pc += JumpSize;
            } else if (at[0] == UpdateFailure && iteration != nullptr &&
                       iteration == failures.top() && !iteration->dummy) {
                p = repeatByte(code + loop + JumpSize, at, text, length, p, steps);
                iteration->pos = p;
                pc = loop + JumpSize;
            } else {
                pc = loop;
            }
            continue;
        }
        default:
            next = test(at, text, length, p);
            if (next >= 0) {
                p = next;
                pc += instructionSize(at[0]);
                continue;
            }
            break;
        }
        Failure failure;
        if (!failures.pop(failure)) {
            return NoMatch;
        }
        opened.backtrack(failures.size());
        pc = failure.pc;
        p = failure.pos;
    }
}

// Runs the program at `pos`: the match length, NoMatch, FailureStackExhausted when the failure
// points ran out or TooManySteps when `steps` (the steps left) ran out.
int regexpr_match(const Program &program, const unsigned char *text, int length, int pos,
                  Matcher &matcher, long long &steps) {
    matcher.reset();
    // Counted in a register rather than through the reference, once per instruction.
    long long left = steps;
    int result = runProgram(program, text, length, pos, matcher, left);
    steps = left;
    return result;
}

} // namespace

struct RegExp::State {
    int compiled = 0;
    Program program;
    FirstBytes first;
    StartScan scan;
    RequiredByte required;
    int anchor = 0; // 1: starts with a line-start test; 2: with a text-start test
    Matcher matcher;
    VectorStack<String, 128> groups;
    String match;
    int found = 0; // whether the last search matched
    String pattern;
    long long steps = 0; // left to the current operation
};

RegExp::RegExp() : state(new State) {}

RegExp::RegExp(const char *pattern) : RegExp() {
    compile(pattern);
}

RegExp::~RegExp() {
    DestroyListeners::notify(this);
    delete state;
}

int RegExp::compile(const char *pattern) {
    State *s = state;
    s->compiled = 0;
    s->groups.clear();
    s->found = 0;
    if (pattern == nullptr) {
        return 0;
    }
    s->program.length = 0;
    s->program.outOfMemory = false;
    s->pattern = pattern;
    Compiler compiler(pattern, s->program);
    const char *error = compiler.compile();
    if (error != nullptr) {
        Log::error("RegExp::compile(): can't compile \"%s\" pattern \"%s\"\n", pattern, error);
        return 0;
    }
    optimizeLoops(s->program);
    s->matcher.setGroups(compiler.groupCount());
    s->first = FirstBytes();
    s->first.walk(s->program, 0, -1, false);
    s->scan.build(s->first);
    // Match starts found with memchr reject a text as fast as the required byte would.
    s->required = RequiredByte();
    if (!s->scan.findsOneByte()) {
        s->required.find(s->program);
    }
    unsigned char op = s->program.code[0];
    s->anchor = op == LineStart ? 1 : op == TextStart ? 2 : 0;
    s->compiled = 1;
    return 1;
}

int RegExp::isCompiled() const {
    return state->compiled;
}

// The leftmost match at or after `start` (its position, or -1); a matcher that runs out of
// failure points or steps is reported as an error and gives -2.
int RegExp::findMatch(const char *function, const char *str, int length, int start) {
    State *s = state;
    const unsigned char *text = reinterpret_cast<const unsigned char *>(str);
    if (s->anchor == 2 && start > 0) {
        return -1;
    }
    int last = s->required.lastStart(text, length, start, s->steps);
    for (int pos = start; pos <= last; pos++) {
        if (s->first.emptyMatch != 1) {
            pos = s->scan.next(text, length, pos);
            if (pos > last || (pos == length && s->first.emptyMatch == 0)) {
                break;
            }
        }
        if (s->anchor == 1 && pos > 0 && text[pos - 1] != '\n') {
            continue;
        }
        int result = regexpr_match(s->program, text, length, pos, s->matcher, s->steps);
        if (result < NoMatch) {
            Log::error("RegExp::%s(): can't match \"%s\" pattern \"%s\"\n", function,
                       s->pattern.get(), failureReason(result));
            return -2;
        }
        if (result >= 0) {
            return pos;
        }
        if (s->anchor == 2) {
            break;
        }
    }
    return -1;
}

// Each match, search or replace gets one budget of steps for all the positions it tries.
void RegExp::startSteps(int length) {
    state->steps = BaseSteps + StepsPerByte * length;
}

int RegExp::match(const char *str) {
    if (!state->compiled || str == nullptr) {
        return 0;
    }
    int length = static_cast<int>(strlen(str));
    const unsigned char *text = reinterpret_cast<const unsigned char *>(str);
    startSteps(length);
    int result = regexpr_match(state->program, text, length, 0, state->matcher, state->steps);
    if (result < NoMatch) {
        Log::error("RegExp::match(): can't match \"%s\" pattern \"%s\"\n", state->pattern.get(),
                   failureReason(result));
    }
    return result == length ? 1 : 0;
}

int RegExp::search(const char *str) {
    State *s = state;
    s->groups.clear();
    s->found = 0;
    if (!s->compiled || str == nullptr) {
        return 0;
    }
    int length = static_cast<int>(strlen(str));
    startSteps(length);
    if (findMatch("search", str, length, 0) < 0) {
        return 0;
    }
    // The strings are reused from search to search, so their storage is too.
    const Registers &regs = s->matcher.regs;
    s->found = 1;
    s->match.copy(str + regs.start[0], regs.end[0] - regs.start[0]);
    int count = 0;
    while (count + 1 < NumRegisters && regs.start[count + 1] >= 0) {
        count++;
    }
    s->groups.resize(count);
    for (int r = 1; r <= count; r++) {
        s->groups[r - 1].copy(str + regs.start[r], regs.end[r] - regs.start[r]);
    }
    return count;
}

int RegExp::getNumGroups() const {
    return state->groups.size();
}

const char *RegExp::getGroup(int num) const {
    if (num < 0 || num >= state->groups.size()) {
        Log::error("RegExp::getGroup(): bad group number %d\n", num);
        return "";
    }
    return state->groups[num].get();
}

const char *RegExp::getMatch() const {
    return state->found ? state->match.get() : nullptr;
}

String RegExp::replace(const char *str, const char *after) {
    if (str == nullptr) {
        return String();
    }
    if (!state->compiled) {
        return String(str);
    }
    const Registers &regs = state->matcher.regs;
    int length = static_cast<int>(strlen(str));
    String result;
    int copied = 0;
    int from = 0;
    int lastEmpty = -1;
    startSteps(length);
    while (from <= length) {
        int found = findMatch("replace", str, length, from);
        if (found == -2) {
            return String(str);
        }
        if (found < 0) {
            break;
        }
        int r = regs.start[1] >= 0 ? 1 : 0;
        int start = regs.start[r];
        int end = regs.end[r];
        // An empty span is replaced once; the next search must then move past it.
        if (start == end && start == lastEmpty) {
            from = start + 1;
            continue;
        }
        result.append(str + copied, start - copied);
        result.append(after);
        copied = end;
        from = end;
        lastEmpty = start == end ? start : -1;
    }
    result.append(str + copied);
    return result;
}
