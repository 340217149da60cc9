// The expression compiler: a scanner that moves operators through an operator stack into a
// postfix queue (operands are classified as they are read), then the code of the queue with
// the constant and variable forms of the binary operators, short-circuit jumps for && and ||,
// the weak conditional operator and the increments.

#include "script/Interpreter.h"

#include "corelib/VectorStack.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"

#include <algorithm>
#include <cstring>

namespace {

// Token kinds: operands below 32, operators from 32 on (the kind is the operator's code).
enum Kind {
    CONSTANT = 0,
    VARIABLE = 1,
    VARIABLE_ELEMENT = 2,
    VARIABLE_SWIZZLE = 3,
    EXTERN = 4,
    EXTERN_ELEMENT = 5,
    EXTERN_SWIZZLE = 6,
    CONDITIONAL = 7, // a parenthesized expression with its own ?:
    ARRAY_ELEMENT = 8,
    ARRAY_ELEMENT2 = 9,
    ARRAY_SWIZZLE = 10,
    CALL = 11,
    CALL_DYNAMIC = 12,
    CALL_THREAD = 13,
    CALL_ELEMENT = 14,
    CALL_SWIZZLE = 15,
    ARRAY_METHOD = 16,
    OBJECT_CAST = 17,     // Class(e).member...
    NEW_OBJECT = 18,      // new Class(args)
    OBJECT_VARIABLE = 19, // v.member... on an object variable
    OBJECT_ELEMENT = 20,  // a[i].member... on an object element
    THIS = 23,
    METHOD_DYNAMIC = 30,
    CONSTRUCT_DYNAMIC = 31,
    PRE_INC = 32,
    PRE_DEC = 33,
    POST_INC = 34,
    POST_DEC = 35,
    NOT = 36,
    COMPL = 37,
    PLUS = 38,
    NEG = 39,
    FIRST_BINARY = 40,
    LAST_ARITHMETIC = 55,
    AND_AND = 56,
    OR_OR = 57,
    PARENTHESIS = 58,
};

int precedence(int kind) {
    static const int table[] = {13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11, 10, 10, 9,
                                9,  6,  5,  4,  7,  7,  8,  8,  8,  8,  3,  2,  1};
    return kind < PRE_INC ? 14 : table[kind - PRE_INC];
}

int stackEffect(int kind) {
    return kind < PRE_INC ? 1 : (kind < FIRST_BINARY ? 0 : -1);
}

bool isPrefix(int kind) {
    return kind == PRE_INC || kind == PRE_DEC || (kind >= NOT && kind <= NEG);
}

// The binary operators 40 to 55 in their stack, variable and constant forms.
const int binary_forms[][3] = {
    {Opcode::MUL, Opcode::MUL_V, Opcode::MUL_C}, {Opcode::DIV, Opcode::DIV_V, Opcode::DIV_C},
    {Opcode::MOD, Opcode::MOD_V, Opcode::MOD_C}, {Opcode::ADD, Opcode::ADD_V, Opcode::ADD_C},
    {Opcode::SUB, Opcode::SUB_V, Opcode::SUB_C}, {Opcode::SHL, Opcode::SHL_V, Opcode::SHL_C},
    {Opcode::SHR, Opcode::SHR_V, Opcode::SHR_C}, {Opcode::AND, Opcode::AND_V, Opcode::AND_C},
    {Opcode::XOR, Opcode::XOR_V, Opcode::XOR_C}, {Opcode::OR, Opcode::OR_V, Opcode::OR_C},
    {Opcode::EQ, Opcode::EQ_V, Opcode::EQ_C},    {Opcode::NE, Opcode::NE_V, Opcode::NE_C},
    {Opcode::LE, Opcode::LE_V, Opcode::LE_C},    {Opcode::GE, Opcode::GE_V, Opcode::GE_C},
    {Opcode::LT, Opcode::LT_V, Opcode::LT_C},    {Opcode::GT, Opcode::GT_V, Opcode::GT_C},
};

struct OperatorText {
    const char *text;
    int kind;
};
// In the order they are tested, so "<=" wins over "<" and "&&" over "&".
const OperatorText unary_operators[] = {{"++", PRE_INC}, {"--", PRE_DEC}, {"!", NOT},
                                        {"~", COMPL},    {"+", PLUS},     {"-", NEG}};
const OperatorText arithmetic_operators[] = {{"++", POST_INC}, {"--", POST_DEC}, {"*", 40},
                                             {"/", 41},        {"%", 42},        {"+", 43},
                                             {"-", 44},        {"<<", 45},       {">>", 46}};
const OperatorText comparison_operators[] = {{"==", 50}, {"!=", 51}, {"<=", 52}, {">=", 53},
                                             {"<", 54},  {">", 55},  {"&&", 56}, {"||", 57},
                                             {"&", 47},  {"^", 48},  {"|", 49}};

template <size_t N>
const OperatorText *matchOperator(const char *s, const OperatorText (&table)[N]) {
    for (const OperatorText &op : table) {
        if (std::strncmp(s, op.text, std::strlen(op.text)) == 0) {
            return &op;
        }
    }
    return nullptr;
}

// Parentheses that nest inside one expression: the scanner keeps them on its own stack, so the
// bound is about time and memory, not the C++ stack; ten thousand still compile.
constexpr int MAX_PARENTHESES = 1 << 14;

/* The parenthesized groups that hold a '?' at their own level, which the scanner compiles as
 * conditional expressions of their own. All of them inside one outermost group are found in
 * one pass over it, so that deep nesting costs time in proportion to its length; reading each
 * group again at its '(' made it quadratic. The level of a '?' counts parentheses and brackets
 * alike from the start of the group's content; quoted parts are skipped.
 */
class ConditionalGroups {
public:
    // Marks the groups of the outermost group that opens at text[begin] and spans size bytes.
    void find(const char *text, int begin, int size);
    // Whether the group opening at that offset of the text is one (0 outside the last search).
    bool contains(int offset) const {
        int index = offset - start;
        return index >= 0 && index < marks.size() && marks[index] != 0;
    }

private:
    struct Open {
        int offset; // of its '('
        int level;  // where its content starts
        int below;  // the enclosing open group whose content starts at the same level, or -1
        bool marked;
    };

    int start = 0;
    Vector<unsigned char> marks;
};

// A '?' marks the innermost open group whose content starts at the '?''s level; every enclosing
// group of the same level holds that '?' too and inherits the mark when the inner one closes.
void ConditionalGroups::find(const char *text, int begin, int size) {
    start = begin;
    marks.resize(size);
    std::memset(marks.get(), 0, static_cast<size_t>(size));
    Vector<Open> open;
    // By level + size (a walk of size bytes stays within +-size): the innermost open group
    // whose content starts at that level, -1 when none.
    Vector<int> innermost;
    innermost.resize(2 * size + 1);
    std::fill(innermost.begin(), innermost.end(), -1);
    auto latest = [&innermost, size](int level) -> int & { return innermost[level + size]; };
    auto close = [&] {
        Open group = *open.last();
        open.resize(open.size() - 1);
        latest(group.level) = group.below;
        if (group.marked) {
            marks[group.offset - begin] = 1;
            if (group.below != -1) {
                open[group.below].marked = true;
            }
        }
    };
    int level = 0;
    for (const char *s = text + begin, *end = text + begin + size; s < end; s++) {
        char c = *s;
        if (c == '"' || c == '\'') {
            String quoted;
            s += Parser::readBlock(s, quoted, c, c) - 1;
        } else if (c == '(') {
            level++;
            open.append(Open{static_cast<int>(s - text), level, latest(level), false});
            latest(level) = open.size() - 1;
        } else if (c == ')') {
            level--;
            if (open.size() > 0) {
                close();
            }
        } else if (c == '[' || c == ']') {
            level += c == '[' ? 1 : -1;
        } else if (c == '?' && latest(level) != -1) {
            open[latest(level)].marked = true;
        }
    }
    // A group left open runs to the end of the text, the '?'s after its inner groups included.
    while (open.size() > 0) {
        close();
    }
}

bool isObject(int type) {
    return type == Variable::USER_CLASS || type == Variable::EXTERN_CLASS;
}

// ".call(" after an object: the dynamic method call, which works on every object.
bool expressionIsDynamicCall(const char *s) {
    s += Parser::skipSpaces(s);
    String name;
    const char *p = s + 1 + Parser::readName(s + 1, name);
    return name == "call" && Parser::getSymbol(p) == '(';
}

bool isArithmeticStart(const char *s) {
    return (std::strchr("*/%+-!~", *s) != nullptr && !(s[0] == '!' && s[1] == '=')) ||
           std::strncmp(s, "<<", 2) == 0 || std::strncmp(s, ">>", 2) == 0;
}

// The scanner's state: the operator stack (kinds only: an operator carries no text), the
// queue, and what came last (-1 nothing or '(', 0 an operand or ')', 1 an operator).
struct Scan {
    Vector<ExpressionToken> &queue;
    const char *text;
    Vector<int> operators{};
    int last = -1;
    int depth = 0;
    ConditionalGroups groups{};

    // The queue's next entry, filled where it stays: an entry carries four texts that copying
    // it in would duplicate. The queue only grows, so the entry is still as constructed.
    ExpressionToken &nextEntry() {
        queue.reserve(queue.size() + 1);
        queue.resize(queue.size() + 1);
        return *queue.last();
    }
    // Moves the top operator to the queue.
    void popOperator() {
        nextEntry().kind = *operators.last();
        operators.resize(operators.size() - 1);
    }
    void push(int kind) {
        while (kind != PARENTHESIS && !isPrefix(kind) && operators.size() > 0 &&
               precedence(*operators.last()) >= precedence(kind)) {
            popOperator();
        }
        operators.append(kind);
        last = (kind == POST_INC || kind == POST_DEC) ? 0 : 1;
    }
    // '(' at text[offset]: a conditional group is one operand, anything else opens a level.
    // Answers the bytes consumed.
    int openParenthesis(int offset) {
        if (last == 0) {
            errorBefore('(');
        }
        if (depth == 0) {
            // The outermost group is read whole once: its extent, and the reader's errors.
            groups.find(text, offset, Parser::skipBlock(text + offset, '(', ')'));
        }
        if (groups.contains(offset)) {
            ExpressionToken &inner = nextEntry();
            inner.kind = CONDITIONAL;
            last = 0;
            return Parser::readBlock(text + offset, inner.args, '(', ')');
        }
        if (depth == MAX_PARENTHESES) {
            script_error("Interpreter::parse_expression(): parentheses nest too deep\n");
        }
        push(PARENTHESIS);
        last = -1;
        depth++;
        return 1;
    }
    void closeParenthesis() {
        if (--depth < 0) {
            script_error("Interpreter::parse_expression(): some errors with count of '(' and ')' "
                         "symbols in \"%s\" expression\n",
                         text);
        }
        if (last != 0) {
            script_error("Interpreter::parse_expression(): error before ')' in \"%s\" expression\n",
                         text);
        }
        while (*operators.last() != PARENTHESIS) {
            popOperator();
        }
        operators.resize(operators.size() - 1);
        last = 0;
    }
    void errorBefore(char c) const {
        script_error("Interpreter::parse_expression(): error before '%c' in \"%s\" expression\n", c,
                     text);
    }
};

} // namespace

void Interpreter::parse_expression(const char *text, NameSpace *scope) {
    Nesting level(this);
    // Most expressions are a few tokens: their queue starts inside this frame, where growing
    // it on the heap copied every token with its texts at each doubling.
    VectorStack<ExpressionToken, 4> queue;
    int stop = scan_expression(text, scope, queue);
    emit_expression(queue, text, scope);
    if (text[stop] == '?') {
        parse_ternary(text + stop + 1, text, scope);
    }
    for (int k = 0; k < queue.size(); k++) {
        if (queue[k].kind == POST_INC || queue[k].kind == POST_DEC) {
            emit_update(queue[k - 1], queue[k].kind, text, scope);
        }
    }
}

// Phase 1: fills the queue in postfix order; answers the offset where the scan stopped (the
// end of the text or a '?').
int Interpreter::scan_expression(const char *text, NameSpace *scope, TokenQueue &queue) {
    Scan scan{queue, text};
    const char *s = text;
    while (true) {
        s += Parser::skipSpaces(s);
        char c = *s;
        if (c == '\0' || c == '?') {
            break;
        }
        const OperatorText *op = nullptr;
        if (c == '(') {
            s += scan.openParenthesis(static_cast<int>(s - text));
        } else if (c == ')') {
            scan.closeParenthesis();
            s++;
        } else if (isArithmeticStart(s)) {
            bool unary = scan.last != 0;
            op = unary ? matchOperator(s, unary_operators) : matchOperator(s, arithmetic_operators);
            if (op == nullptr) {
                script_error(unary
                                 ? "Interpreter::parse_expression(): bad unary operator '%c' in "
                                   "\"%s\" expression\n"
                                 : "Interpreter::parse_expression(): unknown token '%c' in \"%s\" "
                                   "expression\n",
                             c, text);
            }
            scan.push(op->kind);
            s += std::strlen(op->text);
        } else if (std::strchr("=!<>&|^", c) != nullptr) {
            op = matchOperator(s, comparison_operators);
            if (op == nullptr) {
                script_error("Interpreter::parse_expression(): unknown token '%c' in \"%s\" "
                             "expression\n",
                             c, text);
            }
            if (scan.last != 0) {
                scan.errorBefore(c);
            }
            scan.push(op->kind);
            s += std::strlen(op->text);
        } else {
            int size = scan_operand(s, text, scope, scan.nextEntry());
            if (scan.last == 0) {
                String cut;
                cut.copy(s, size);
                script_error("Interpreter::parse_expression(): error before \"%s\" in \"%s\" "
                             "expression\n",
                             cut.get(), text);
            }
            scan.last = 0;
            s += size;
        }
    }
    if (scan.depth != 0) {
        script_error("Interpreter::parse_expression(): some errors with count of '(' and ')' "
                     "symbols in \"%s\" expression\n",
                     text);
    }
    if (scan.last != 0) {
        script_error("Interpreter::parse_expression(): can't parse \"%s\" expression\n", text);
    }
    while (scan.operators.size() > 0) {
        scan.popOperator();
    }
    return static_cast<int>(s - text);
}

// A literal, a string or a name.
int Interpreter::scan_operand(const char *s, const char *text, NameSpace *scope,
                              ExpressionToken &token) {
    char c = *s;
    if (String::isdigit(c) || c == '.' || c == '\'') {
        StringStack<64> literal;
        int size = Parser::readConstant(s, literal);
        Variable value;
        parse_expression_constant(value, literal.get());
        token.kind = CONSTANT;
        token.index = scope->addConstant(value);
        return size;
    }
    if (c == '"') {
        String joined, part;
        const char *p = s;
        do {
            p += Parser::readBlock(p, part, '"', '"');
            joined += part;
        } while (Parser::getSymbol(p) == '"');
        Variable value;
        value.setString(String::stripslashes(joined.get()).get());
        token.kind = CONSTANT;
        token.index = scope->addConstant(value);
        return static_cast<int>(p - s);
    }
    if (String::isalpha(c) || c == '_' || c == ':') {
        return scan_name(s, text, scope, token);
    }
    script_error("Interpreter::parse_expression(): unknown token '%c' in \"%s\" expression\n", c,
                 text);
}

// A name: a constant, variable, extern variable, array element, call or dynamic call.
int Interpreter::scan_name(const char *s, const char *text, NameSpace *scope,
                           ExpressionToken &token) {
    StringStack<64> name;
    const char *p = s + Parser::readName(s, name);
    while (*p == '.' && has_extern_library(name.get())) {
        StringStack<64> next;
        p += 1 + Parser::readName(p + 1, next);
        name += ".";
        name += next;
    }
    const char *n = name.get();
    char next = Parser::getSymbol(p);
    int found = scope->findConstant(n);
    if (found != -1) {
        token.kind = CONSTANT;
        token.index = found;
    } else if ((found = scope->findVariable(n)) != -1) {
        token.index = found;
        p += scan_variable(p, scope, token);
    } else if (has_extern_variable(n)) {
        token.index = get_extern_variable(n);
        token.kind = next == '[' ? EXTERN_ELEMENT : (next == '.' ? EXTERN_SWIZZLE : EXTERN);
        p += scan_variable(p, scope, token);
    } else if (scope->isArray(n)) {
        token.index = scope->getArrayID(n);
        if (next == '.') {
            p += Parser::skipSpaces(p);
            p += 1 + Parser::readName(p + 1, token.name);
            p += Parser::expectSymbol(p, '(') - 1;
            p += Parser::readBlock(p, token.args, '(', ')');
            token.kind = ARRAY_METHOD;
            return static_cast<int>(p - s);
        }
        if (next != '[') {
            script_error("Interpreter::parse_expression(): arrays can't be used in expressions\n");
        }
        p += Parser::readBlock(p, token.args, '[', ']');
        token.kind = ARRAY_ELEMENT;
        UserArray *declared = getUserArray(scopes[token.index & 0xffff]->getArrayId(token.index >> 16));
        token.type = declared->getElementType();
        if (isObject(token.type) && Parser::getSymbol(p) == '.' && !expressionIsDynamicCall(p)) {
            token.kind = OBJECT_ELEMENT;
            token.class_id = declared->getElementClass();
            p += read_member(p, token.member);
        } else if (Parser::getSymbol(p) == '[') {
            p += Parser::readBlock(p, token.index2, '[', ']');
            token.kind = ARRAY_ELEMENT2;
        } else if (Parser::getSymbol(p) == '.') {
            p += scan_variable(p, scope, token);
            token.kind = ARRAY_SWIZZLE;
        }
    } else if (name == "this") {
        p += scan_this(p, scope, token);
    } else if (name == "new" && next != '(') {
        p += scan_new(p, text, scope, token);
    } else if (scope->isClass(n) || has_extern_class(n)) {
        p += Parser::expectSymbol(p, '(') - 1;
        p += Parser::readBlock(p, token.args, '(', ')');
        if (Parser::getSymbol(p) != '.') {
            script_error("Interpreter::parse_expression(): unknown token \"%s\" in \"%s\" "
                         "expression\n",
                         n, text);
        }
        token.kind = OBJECT_CAST;
        token.type = scope->isClass(n) ? Variable::USER_CLASS : Variable::EXTERN_CLASS;
        token.class_id = token.type == Variable::USER_CLASS ? scope->getClassID(n)
                                                            : getExternClassID(n);
        p += read_member(p, token.member);
    } else if (scope->isFunction(n) || has_extern_function(n) || name == "call" ||
               name == "thread" || (name == "new" && next == '(')) {
        p += Parser::expectSymbol(p, '(') - 1;
        p += Parser::readBlock(p, token.args, '(', ')');
        token.name = name;
        token.kind = name == "call"     ? CALL_DYNAMIC
                     : name == "thread" ? CALL_THREAD
                     : name == "new"    ? CONSTRUCT_DYNAMIC
                                        : CALL;
        next = Parser::getSymbol(p);
        if (token.kind == CALL && next == '[') {
            p += Parser::readBlock(p, token.index2, '[', ']');
            token.kind = CALL_ELEMENT;
        } else if (token.kind == CALL && next == '.') {
            p += scan_variable(p, scope, token);
            token.kind = CALL_SWIZZLE;
        }
    } else {
        script_error("Interpreter::parse_expression(): unknown token \"%s\" in \"%s\" expression\n",
                     n, text);
    }
    return static_cast<int>(p - s);
}

// What follows a variable: [index], .call(args) or .swizzle. token.index names the variable.
int Interpreter::scan_variable(const char *s, NameSpace *scope, ExpressionToken &token) {
    const char *p = s + Parser::skipSpaces(s);
    if (token.kind == -1) {
        token.kind = VARIABLE;
        const Variable &declared = scopes[token.index & 0xffff]->getValue(token.index >> 16);
        if (isObject(declared.getType()) && *p == '.' && !expressionIsDynamicCall(p)) {
            token.kind = OBJECT_VARIABLE;
            token.type = declared.getType();
            token.class_id = declared.getClassId();
            return static_cast<int>(p - s) + read_member(p, token.member);
        }
        if (*p == '[') {
            token.kind = VARIABLE_ELEMENT;
            return static_cast<int>(p - s) + Parser::readBlock(p, token.index2, '[', ']');
        }
        if (*p != '.') {
            return 0;
        }
        token.kind = VARIABLE_SWIZZLE;
    }
    if (*p == '[') {
        return static_cast<int>(p - s) + Parser::readBlock(p, token.index2, '[', ']');
    }
    if (*p != '.') {
        return 0;
    }
    String member;
    p += 1 + Parser::readName(p + 1, member);
    if (member == "call" && token.kind == VARIABLE_SWIZZLE && Parser::getSymbol(p) == '(') {
        token.kind = METHOD_DYNAMIC;
        return static_cast<int>(p - s) + Parser::readBlock(p, token.args, '(', ')');
    }
    token.swizzle = get_swizzle(member.get());
    (void)scope;
    return static_cast<int>(p - s);
}

// Phase 2: the code of the queue, without the conditional part and the postfix updates.
void Interpreter::emit_expression(const TokenQueue &queue, const char *text, NameSpace *scope) {
    int size = queue.size();
    // ends[k]: the && and || operators whose left operand ends with entry k.
    // The tables per entry start in this frame, as the queue does.
    VectorStack<Vector<int>, 8> ends(size);
    VectorStack<int, 16> placeholders(size);
    // The entry where the code of each value on the stack begins: a binary operator's right
    // operand begins right after its left one ends.
    VectorStack<int, 16> starts;
    for (int k = 0; k < size; k++) {
        int effect = stackEffect(queue[k].kind);
        if (effect == 1) {
            starts.append(k);
        } else if (effect == -1 && starts.size() > 0) {
            int right = *starts.last();
            starts.resize(starts.size() - 1);
            if ((queue[k].kind == AND_AND || queue[k].kind == OR_OR) && right > 0) {
                ends[right - 1].append(k);
            }
        }
    }
    for (int k = 0; k < size; k++) {
        if (queue[k].kind == PRE_INC || queue[k].kind == PRE_DEC) {
            emit_update(k > 0 ? queue[k - 1] : queue[k], queue[k].kind, text, scope);
        }
    }
    int last_push = -1; // the opcode word of the push of the previous entry
    for (int k = 0; k < size; k++) {
        int kind = queue[k].kind;
        int push = -1;
        if (kind < PRE_INC) {
            emit_operand(queue[k], scope);
            push = (kind == CONSTANT || kind == VARIABLE) ? code.size() - 2 : -1;
        } else if (kind >= FIRST_BINARY && kind <= LAST_ARITHMETIC) {
            const int *forms = binary_forms[kind - FIRST_BINARY];
            int previous = queue[k - 1].kind;
            if (last_push != -1 && (previous == CONSTANT || previous == VARIABLE)) {
                code[last_push] = forms[previous == CONSTANT ? 2 : 1];
            } else {
                emit1(forms[0]);
            }
        } else if (kind == NOT || kind == COMPL || kind == NEG) {
            emit1(kind == NOT ? Opcode::NOT : (kind == COMPL ? Opcode::COMPL : Opcode::NEG));
        } else if (kind == AND_AND || kind == OR_OR) {
            int jump = emit2(Opcode::JMP, 0);
            code[jump] = jump + 3;
            patch(placeholders[k]);
            emit2(Opcode::PUSH_C, scope->addConstant(intValue(kind == OR_OR)));
        }
        last_push = push;
        for (int op : ends[k]) {
            placeholders[op] = emit2(queue[op].kind == AND_AND ? Opcode::JZ : Opcode::JNZ, 0);
        }
    }
}

// The code of one operand.
void Interpreter::emit_operand(const ExpressionToken &t, NameSpace *scope) {
    switch (t.kind) {
    case CONSTANT:
        emit2(Opcode::PUSH_C, t.index);
        break;
    case VARIABLE:
        emit2(Opcode::PUSH_V, t.index);
        break;
    case VARIABLE_ELEMENT:
        parse_expression(t.index2.get(), scope);
        emit2(Opcode::ELEM_V, t.index);
        break;
    case VARIABLE_SWIZZLE:
        emit3(Opcode::SWIZZLE_V, t.index, t.swizzle);
        break;
    case EXTERN:
        emit2(Opcode::PUSH_E, t.index);
        break;
    case EXTERN_ELEMENT:
        parse_expression(t.index2.get(), scope);
        emit2(Opcode::ELEM_E, t.index);
        break;
    case EXTERN_SWIZZLE:
        emit3(Opcode::SWIZZLE_E, t.index, t.swizzle);
        break;
    case ARRAY_ELEMENT:
        parse_expression(t.args.get(), scope);
        emit2(Opcode::PUSH_A, t.index);
        break;
    case ARRAY_ELEMENT2:
        parse_expression(t.args.get(), scope);
        parse_expression(t.index2.get(), scope);
        emit2(Opcode::ELEM_A, t.index);
        break;
    case ARRAY_SWIZZLE:
        parse_expression(t.args.get(), scope);
        emit3(Opcode::SWIZZLE_A, t.index, t.swizzle);
        break;
    case CONDITIONAL:
        parse_expression(t.args.get(), scope);
        break;
    case ARRAY_METHOD:
        parse_user_array_function(t.index, t.name.get(), t.args.get(), scope);
        break;
    case CALL_DYNAMIC:
    case CALL_THREAD:
        parse_function_dynamic(t.kind == CALL_DYNAMIC ? Opcode::CALLFD : Opcode::CALLFT,
                               t.args.get(), scope);
        break;
    case METHOD_DYNAMIC:
        parse_class_function_dynamic(t.index, t.args.get(), scope);
        break;
    case CONSTRUCT_DYNAMIC:
        parse_class_constructor(t.args.get(), scope);
        break;
    case OBJECT_VARIABLE:
        if (t.type == Variable::USER_CLASS) {
            emit2(Opcode::PUSH_V, t.index);
            parse_user_class(t.class_id, Opcode::END_OBJECT_KEEP, t.member.get(), scope);
        } else {
            emit_extern_call(t.class_id, t.member.get(), t.index, Opcode::CALLECF, scope);
        }
        break;
    case OBJECT_ELEMENT:
        parse_expression(t.args.get(), scope);
        emit2(Opcode::PUSH_A, t.index);
        emit_object_member(t.type, t.class_id, Opcode::END_OBJECT_KEEP, t.member.get(), scope);
        break;
    case OBJECT_CAST:
        parse_expression(t.args.get(), scope);
        emit_object_member(t.type, t.class_id, Opcode::END_OBJECT_KEEP, t.member.get(), scope);
        break;
    case NEW_OBJECT:
        if (t.type == Variable::USER_CLASS) {
            parse_user_class_constructor(t.class_id, t.args.get(), scope);
        } else {
            parse_extern_class_constructor(t.class_id, t.args.get(), scope);
        }
        break;
    case THIS:
        emit2(Opcode::PUSH_THIS, t.index);
        break;
    default: {
        parse_function(t.name.get(), Opcode::CALLEF, t.args.get(), scope);
        if (t.kind == CALL) {
            break;
        }
        int value = hidden_variable(scope);
        emit2(Opcode::POP_V, value);
        if (t.kind == CALL_ELEMENT) {
            parse_expression(t.index2.get(), scope);
            emit2(Opcode::ELEM_V, value);
        } else {
            emit3(Opcode::SWIZZLE_V, value, t.swizzle);
        }
    }
    }
}

// ++ and -- on the operand that precedes them in the queue.
void Interpreter::emit_update(const ExpressionToken &t, int kind, const char *text,
                              NameSpace *scope) {
    int op = (kind == PRE_INC || kind == POST_INC) ? Opcode::INC : Opcode::DEC;
    switch (t.kind) {
    case VARIABLE:
        emit2(op == Opcode::INC ? Opcode::INC_V : Opcode::DEC_V, t.index);
        break;
    case VARIABLE_ELEMENT:
        parse_expression(t.index2.get(), scope);
        emit5(Opcode::POP_R0, Opcode::PUSH_R0, Opcode::ELEM_V, t.index, op);
        emit3(Opcode::PUSH_R0, Opcode::SET_ELEM_V, t.index);
        break;
    case VARIABLE_SWIZZLE:
        emit4(Opcode::SWIZZLE_V, t.index, t.swizzle, op);
        emit3(Opcode::SET_SWIZZLE_V, t.index, t.swizzle);
        break;
    case ARRAY_ELEMENT:
        parse_expression(t.args.get(), scope);
        emit5(Opcode::POP_R0, Opcode::PUSH_R0, Opcode::PUSH_A, t.index, op);
        emit3(Opcode::PUSH_R0, Opcode::POP_A, t.index);
        break;
    case ARRAY_ELEMENT2:
        parse_expression(t.args.get(), scope);
        parse_expression(t.index2.get(), scope);
        emit5(Opcode::POP_R1, Opcode::POP_R0, Opcode::PUSH_R0, Opcode::PUSH_R1, Opcode::ELEM_A);
        emit5(t.index, op, Opcode::PUSH_R0, Opcode::PUSH_R1, Opcode::SET_ELEM_A);
        emit1(t.index);
        break;
    case ARRAY_SWIZZLE:
        parse_expression(t.args.get(), scope);
        emit5(Opcode::POP_R0, Opcode::PUSH_R0, Opcode::SWIZZLE_A, t.index, t.swizzle);
        emit4(op, Opcode::PUSH_R0, Opcode::SET_SWIZZLE_A, t.index);
        emit1(t.swizzle);
        break;
    default:
        script_error("Interpreter::parse_expression(): can't parse \"%s\" expression\n", text);
    }
}

// cond ? a : b, with the condition's code already emitted. The true part runs to its ':' (a
// nested ?: inside it pairs with its own ':'); the false part is the whole rest.
void Interpreter::parse_ternary(const char *rest, const char *text, NameSpace *scope) {
    int pending = 0;
    const char *s = findAtLevelZero(rest, [&pending](const char *p) {
        if (*p == '?') {
            pending++;
            return false;
        }
        return *p == ':' && pending-- == 0;
    });
    String true_part;
    true_part.copy(rest, static_cast<int>(s - rest));
    if (*s != ':' || isBlankText(true_part.get()) || isBlankText(s + 1)) {
        script_error("Interpreter::parse_expression(): can't parse ternary operator in \"%s\" "
                     "expression\n",
                     text);
    }
    int skip_true = emit2(Opcode::JZ, 0);
    parse_expression(true_part.get(), scope);
    int skip_false = emit2(Opcode::JMP, 0);
    patch(skip_true);
    parse_expression(s + 1, scope);
    patch(skip_false);
}

// this, or this.m as the member variable m of the class scope (p follows "this").
int Interpreter::scan_this(const char *p, NameSpace *scope, ExpressionToken &token) {
    int class_id = scope->getParentClass();
    if (class_id == -1) {
        script_error("Interpreter::parse_expression(): can't apply this statement\n");
    }
    const char *s = p + Parser::skipSpaces(p);
    if (*s != '.') {
        token.kind = THIS;
        token.index = class_id;
        return 0;
    }
    String member;
    s += 1 + Parser::readName(s + 1, member);
    NameSpace *owner = scopes[class_id & 0xffff]->getClass(class_id >> 16).scope;
    token.index = owner->getVariableID(member.get());
    return static_cast<int>(s - p) + scan_variable(s, scope, token);
}

// new Class(args), new Class(args) { body } (an unnamed class derived from Class), and new
// on a bound class; p follows "new".
int Interpreter::scan_new(const char *p, const char *text, NameSpace *scope,
                          ExpressionToken &token) {
    String name, body;
    const char *s = p + Parser::readName(p, name);
    s += Parser::expectSymbol(s, '(') - 1;
    s += Parser::readBlock(s, token.args, '(', ')');
    token.kind = NEW_OBJECT;
    if (scope->isClass(name.get())) {
        token.type = Variable::USER_CLASS;
        token.class_id = scope->getClassID(name.get());
        if (Parser::getSymbol(s) == '{') {
            s += Parser::readBlock(s, body, '{', '}');
            body += "}";
            token.class_id =
                parse_user_class_prototype(nullptr, name.get(), body.get(), scope);
        }
    } else if (has_extern_class(name.get())) {
        token.type = Variable::EXTERN_CLASS;
        token.class_id = getExternClassID(name.get());
    } else {
        script_error("Interpreter::parse_expression(): unknown token \"%s\" in \"%s\" "
                     "expression\n",
                     name.get(), text);
    }
    return static_cast<int>(s - p);
}
