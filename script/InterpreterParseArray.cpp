// Arrays in the compiler: array expressions (names and literals), which leave an array id on
// the stack, and calls of array methods.

#include "script/Interpreter.h"

#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"

namespace {

// The offset of the ':' of a "key : value" item at nesting level 0 ("::" is part of a name),
// or -1.
int pairColon(const char *item) {
    const char *colon = findAtLevelZero(item, [](const char *s) { return *s == ':'; });
    return *colon == ':' ? static_cast<int>(colon - item) : -1;
}

} // namespace

// A literal, or an array name: its id on the stack.
void Interpreter::parse_expression_array(const char *text, NameSpace *scope) {
    const char *s = text + Parser::skipSpaces(text);
    if (*s == '(') {
        String body;
        s += Parser::readBlock(s, body, '(', ')');
        if (!isBlankText(s)) {
            script_error("Interpreter::parse_expression_array(): unknown token '%c' in \"%s\" "
                         "expression\n",
                         Parser::getSymbol(s), text);
        }
        parse_array_literal(body.get(), scope);
        return;
    }
    if (!String::isalpha(*s) && *s != '_' && *s != ':') {
        script_error("Interpreter::parse_expression_array(): unknown token '%c' in \"%s\" "
                     "expression\n",
                     *s, text);
    }
    String name;
    s += Parser::readName(s, name);
    if (!scope->isArray(name.get())) {
        script_error("Interpreter::parse_expression_array(): \"%s\" is not a user array\n",
                     name.get());
    }
    if (!isBlankText(s)) {
        script_error("Interpreter::parse_expression_array(): unknown token '%c' in \"%s\" "
                     "expression\n",
                     Parser::getSymbol(s), text);
    }
    emit2(Opcode::PUSH_AID, scope->getArrayID(name.get()));
}

// (e0, e1, ...) makes a vector, (k0 : v0, k1 : v1, ...) a map, in a hidden array of the scope
// that the code refills each time it runs.
void Interpreter::parse_array_literal(const char *body, NameSpace *scope) {
    Vector<String> items;
    splitItems(body, items);
    String trimmed = trimmedText(body);
    bool map = (items.size() > 0 && pairColon(items[0].get()) != -1) ||
               (trimmed.size() > 0 && trimmed[trimmed.size() - 1] == ':');
    int array = scope->addArray(Variable::INT, -1, nullptr);
    if (!map) {
        emit2(Opcode::PUSH_C, scope->addConstant(intValue(items.size())));
        emit2(Opcode::NEW_ARRAY, array);
        for (int k = 0; k < items.size(); k++) {
            parse_expression(items[k].get(), scope);
            emit2(Opcode::PUSH_C, scope->addConstant(intValue(k)));
            emit2(Opcode::POP_A, array);
        }
    } else {
        emit2(Opcode::PUSH_C, scope->addConstant(intValue(-1)));
        emit2(Opcode::NEW_ARRAY, array);
        for (const String &item : items) {
            int colon = pairColon(item.get());
            String key;
            key.copy(item.get(), colon == -1 ? item.size() : colon);
            if (isBlankText(key.get())) {
                break;
            }
            const char *value = colon == -1 ? "" : item.get() + colon + 1;
            if (isBlankText(value)) {
                script_error("Interpreter::parse_expression_array(): bad value for \"%s\" key\n",
                             trimmedText(key.get()).get());
            }
            parse_expression(value, scope);
            parse_expression(key.get(), scope);
            emit2(Opcode::POP_A, array);
        }
    }
    emit2(Opcode::PUSH_AID, array);
}

// a.name(args): the arguments against the method's argument text, then the call; the result
// stays on the stack.
void Interpreter::parse_user_array_function(int id, const char *name, const char *args,
                                            NameSpace *scope) {
    int number = UserArray::getFunction(name, givenItems(args));
    parse_args(UserArray::getFunctionNumArgs(number), args, UserArray::getFunctionArgs(number),
               scope);
    emit3(Opcode::CALL_ARRAY, id, number);
}
