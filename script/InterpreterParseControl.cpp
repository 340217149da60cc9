// Control-flow statements: if, forloop, foreach, foreachkey, for, while, do, switch and case.
// Each runs in the new scope that the statement dispatch made for it; bodies get a child scope
// of their own. Forward jumps are patched once their targets are known; break and continue
// leave their jumps in the nearest loop or switch scope. The condition of for and while is
// tested once before the first turn and again, from a copy of its code, at the bottom of every
// turn, so a turn ends in one branch back instead of a jump to the top and a test there.

#include "script/Interpreter.h"

#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"

#include <cstring>

namespace {

// The header of a statement: the text between balanced parentheses, cut at its ';'s.
int readHeader(const char *text, Vector<String> &parts) {
    String header;
    int size = Parser::expectSymbol(text, '(') - 1;
    size += Parser::readBlock(text + size, header, '(', ')');
    parts.clear();
    const char *s = header.get();
    String part;
    while (true) {
        const char *end = s;
        int level = 0;
        for (; *end != '\0' && !(*end == ';' && level == 0); end++) {
            level += (*end == '(') - (*end == ')');
        }
        part.copy(s, static_cast<int>(end - s));
        parts.append(part);
        if (*end == '\0') {
            return size;
        }
        s = end + 1;
    }
}

// The first name of a text that is a visible variable; when none is, the lookup of the last
// name fails.
int first_variable(const char *text, NameSpace *scope) {
    String name;
    for (const char *s = text;;) {
        while (*s != '\0' && !String::isalpha(*s) && *s != '_' && *s != ':') {
            s += String::isdigit(*s) ? Parser::readConstant(s, name) : 1;
        }
        s += Parser::readName(s, name);
        if (scope->isVariable(name.get()) || isBlankText(s)) {
            return scope->getVariableID(name.get());
        }
    }
}

} // namespace

// Jumps of break to exit and of continue to next, once the loop is complete.
void Interpreter::patch_loop(NameSpace *body, int exit, int next) {
    for (int position : body->breaks) {
        code[position] = exit;
    }
    for (int position : body->continues) {
        code[position] = next;
    }
    body->breaks.clear();
    body->continues.clear();
}

// Appends a copy of the code from from to to (an expression's code): its jumps within that code
// land in the copy; a jump out of it keeps its target.
void Interpreter::repeat_code(int from, int to) {
    int shift = code.size() - from;
    for (int address = from; address < to;) {
        int count = Opcode::getNumOperands(code[address]);
        int jump = Opcode::getJumpOperand(code[address]);
        for (int i = 0; i <= count; i++) {
            int word = code[address + i];
            bool inside = jump != -1 && i == jump + 1 && word >= from && word <= to;
            emit1(inside ? word + shift : word);
        }
        address += 1 + count;
    }
}

// if (cond) then-part [else else-part]; "else" is recognised by its four letters. The then-part
// is one statement cut at its ';', or one block: an if that ends exactly where the then-part of
// the if around it was cut leaves the else after it to that outer if, so in
// "if (a) if (b) x = 1; else x = 2;" the else belongs to "if (a)".
int Interpreter::parse_if(const char *text, NameSpace *scope) {
    String condition;
    int size = Parser::expectSymbol(text, '(') - 1;
    size += Parser::readBlock(text + size, condition, '(', ')');
    parse_expression(condition.get(), scope);
    int skip_then = emit2(Opcode::JZ, 0);
    const char *outer_end = then_end;
    {
        String cut;
        ThenPart then_part(this, text + size + Parser::readArea(text + size, cut));
        size += parse_child(text + size, scope, false);
    }
    const char *s = text + size + Parser::skipSpaces(text + size);
    if (text + size == outer_end || std::strncmp(s, "else", 4) != 0) {
        patch(skip_then);
        return size;
    }
    int skip_else = emit2(Opcode::JMP, 0);
    patch(skip_then);
    s += 4;
    const char *p = s + Parser::skipSpaces(s);
    if (std::strncmp(p, "if", 2) == 0) {
        set_position(p);
        s = p + 2 + parse_if(p + 2, new NameSpace(scope));
    } else {
        s += parse_child(s, scope, false);
    }
    patch(skip_else);
    return static_cast<int>(s - text);
}

// forloop(init; end; step) body: the variable of init counts from its value up to end.
int Interpreter::parse_forloop(const char *text, NameSpace *scope) {
    Vector<String> parts;
    int size = readHeader(text, parts);
    if (parts.size() < 2 || parts.size() > 3) {
        Parser::raise("Interpreter::parse_forloop(): bad forloop statement\n");
    }
    parse((parts[0] + ";").get(), scope);
    int variable = first_variable(parts[0].get(), scope);
    int start = code.size();
    parse_expression(parts[1].get(), scope);
    int end = -1;
    bool constant = code.size() == start + 2 && code[start] == Opcode::PUSH_C &&
                    constants[code[start + 1]].getType() == Variable::INT;
    if (constant) {
        end = code[start + 1];
        code[start] = code[start + 1] = Opcode::NOP;
    } else {
        end = hidden_variable(scope);
        emit2(Opcode::POP_V, end);
    }
    int step = -1;
    if (parts.size() == 3 && !isBlankText(parts[2].get())) {
        parse_expression(parts[2].get(), scope);
        step = hidden_variable(scope);
        emit2(Opcode::POP_V, step);
    }
    int exit = emit4(constant ? Opcode::JGE_VC : Opcode::JGE_VV, variable, end, 0);
    int body_start = code.size();
    NameSpace *body = new NameSpace(scope);
    body->loop = 1;
    size += parse_statement(text + size, body);
    int next = code.size();
    emit5(constant ? Opcode::FOR_C : Opcode::FOR_V, variable, end, step, body_start);
    patch(exit);
    patch_loop(body, code.size(), next);
    return size;
}

// The array a loop walks: a plain array itself, a literal through a hidden array.
int Interpreter::parse_for_each_array(const String &text, NameSpace *scope) {
    if (text.size() > 0 && text[0] == '(') {
        parse_expression_array(text.get(), scope);
        int array = scope->addArray(Variable::INT, -1, nullptr);
        emit2(Opcode::POP_AID, array);
        return array;
    }
    if (!scope->isArray(text.get())) {
        script_error("Interpreter::parse_for_each(): \"%s\" is not a user array\n", text.get());
    }
    return scope->getArrayID(text.get());
}

// foreach(var; array; steps) body, over the values or (foreachkey) the keys of an array.
int Interpreter::parse_for_each(const char *text, int keys, NameSpace *scope) {
    Vector<String> parts;
    int size = readHeader(text, parts);
    if (parts.size() < 2 || parts.size() > 3) {
        Parser::raise("Interpreter::parse_for_each(): bad foreach statement\n");
    }
    String first = trimmedText(parts[0].get());
    if (!scope->isVariable(first.get())) {
        parse((first + ";").get(), scope);
    }
    int variable = first_variable(first.get(), scope);
    int array = parse_for_each_array(trimmedText(parts[1].get()), scope);
    int exit = emit4(keys ? Opcode::FOREACHKEY_INIT : Opcode::FOREACH_INIT, array, variable, 0);
    int body_start = code.size();
    NameSpace *body = new NameSpace(scope);
    body->loop = 1;
    size += parse_statement(text + size, body);
    int next = code.size();
    if (parts.size() == 3) {
        Vector<String> steps;
        splitItems(parts[2].get(), steps);
        for (const String &step : steps) {
            parse((trimmedText(step.get()) + ";").get(), scope);
        }
    }
    emit4(keys ? Opcode::FOREACHKEY_STEP : Opcode::FOREACH_STEP, array, variable, body_start);
    patch(exit);
    patch_loop(body, code.size(), next);
    return size;
}

// for(init; cond; steps) body.
int Interpreter::parse_for(const char *text, NameSpace *scope) {
    Vector<String> parts;
    int size = readHeader(text, parts);
    if (parts.size() != 3) {
        Parser::raise("Interpreter::parse_for(): bad for statement\n");
    }
    parse((parts[0] + ";").get(), scope);
    int condition = code.size();
    if (isBlankText(parts[1].get())) {
        emit2(Opcode::PUSH_C, scope->addConstant(intValue(1)));
    } else {
        parse_expression(parts[1].get(), scope);
    }
    int condition_end = code.size();
    int exit = emit2(Opcode::JZ, 0);
    int body_start = code.size();
    NameSpace *body = new NameSpace(scope);
    body->loop = 1;
    size += parse_statement(text + size, body);
    int next = code.size();
    Vector<String> steps;
    splitItems(parts[2].get(), steps);
    for (const String &step : steps) {
        parse((trimmedText(step.get()) + ";").get(), scope);
    }
    repeat_code(condition, condition_end);
    emit2(Opcode::JNZ, body_start);
    patch(exit);
    patch_loop(body, code.size(), next);
    return size;
}

// while(cond) body.
int Interpreter::parse_while(const char *text, NameSpace *scope) {
    String condition;
    int size = Parser::expectSymbol(text, '(') - 1;
    size += Parser::readBlock(text + size, condition, '(', ')');
    int start = code.size();
    parse_expression(condition.get(), scope);
    int condition_end = code.size();
    int exit = emit2(Opcode::JZ, 0);
    int body_start = code.size();
    NameSpace *body = new NameSpace(scope);
    body->loop = 1;
    size += parse_statement(text + size, body);
    int next = code.size();
    repeat_code(start, condition_end);
    emit2(Opcode::JNZ, body_start);
    patch(exit);
    patch_loop(body, code.size(), next);
    return size;
}

// do body while(cond);
int Interpreter::parse_do(const char *text, NameSpace *scope) {
    int start = code.size();
    NameSpace *body = new NameSpace(scope);
    body->loop = 1;
    int size = parse_statement(text, body);
    size += Parser::expectName(text + size, "while");
    String condition;
    size += Parser::expectSymbol(text + size, '(') - 1;
    size += Parser::readBlock(text + size, condition, '(', ')');
    size += Parser::expectSymbol(text + size, ';');
    int next = code.size();
    parse_expression(condition.get(), scope);
    emit2(Opcode::JNZ, start);
    patch_loop(body, code.size(), next);
    return size;
}

// switch(expr) { body }: the value goes through a hidden variable; cases fall through.
int Interpreter::parse_switch(const char *text, NameSpace *scope) {
    String value;
    int size = Parser::expectSymbol(text, '(') - 1;
    size += Parser::readBlock(text + size, value, '(', ')');
    parse_expression(value.get(), scope);
    int hidden = hidden_variable(scope);
    emit2(Opcode::POP_V, hidden);
    NameSpace *body = new NameSpace(scope);
    int fallback = emit4(Opcode::SWITCH, body->getID(), hidden, 0);
    body->is_switch = 1;
    body->default_case = -1;
    size += Parser::expectSymbol(text + size, '{');
    depth++;
    size += parse(text + size, body);
    code[fallback] = body->default_case != -1 ? body->default_case : code.size();
    patch_loop(body, code.size(), code.size());
    return size;
}

// case value: the value is an int (a constant, an extern variable or a literal, converted).
int Interpreter::parse_case(const char *text, NameSpace *scope) {
    NameSpace *target = scope->getSwitch();
    if (target == nullptr) {
        script_error("Interpreter::parse_case(): case statement not within switch\n");
    }
    const char *s = text + Parser::skipSpaces(text);
    const char *end = s;
    while (*end != '\0' && !std::strchr(" \t\n\r", *end) &&
           !(*end == ':' && end[1] != ':' && (end == s || end[-1] != ':'))) {
        end++;
    }
    String word;
    word.copy(s, static_cast<int>(end - s));
    int size = static_cast<int>(end - text) + Parser::expectSymbol(end, ':');
    Variable value;
    if (scope->isConstant(word.get())) {
        value = constants[scope->getConstant(word.get())];
    } else {
        parse_expression_constant(value, word.get());
    }
    target->getCases().append(value.getIntSafe())->data = code.size();
    return size;
}
