// Declarations and the statements on variables and array elements: types, declarators,
// assignments, compound assignments, increments, enumerations, and the extern names the
// compiler asks for.

#include "script/Interpreter.h"

#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/Optimizer.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"

#include <cstring>

namespace {

const char *const builtin_types[] = {"void",  "int",  "long",  "float", "double",
                                     "vec3",  "vec4", "dvec3", "dvec4", "ivec3",
                                     "ivec4", "mat4", "dmat4", "quat",  "string"};
const int builtin_codes[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// The assignment operators of a statement, longest first: the text, and the operation (-1 for
// a plain '=', INC or DEC, or the stack form of the binary operation).
struct Assignment {
    const char *text;
    int operation;
};
const Assignment assignments[] = {
    {"<<=", Opcode::SHL},
    {">>=", Opcode::SHR},
    {"*=", Opcode::MUL},
    {"/=", Opcode::DIV},
    {"%=", Opcode::MOD},
    {"+=", Opcode::ADD},
    {"-=", Opcode::SUB},
    {"&=", Opcode::AND},
    {"^=", Opcode::XOR},
    {"|=", Opcode::OR},
    {"++", Opcode::INC},
    {"--", Opcode::DEC},
    {"=", -1},
};

// Reads the operator at s; the expression text follows it. Fails for anything else, and for
// text after "++" and "--".
const char VARIABLE_OPERATION_ERROR[] =
    "Interpreter::parse_variable(): unknown operation \"%s\" for variable\n";
const char ARRAY_OPERATION_ERROR[] =
    "Interpreter::parse_user_array_variable(): unknown operation \"%s\" for array variable\n";

const char *readAssignment(const char *s, const char *statement, int &operation,
                           const char *error = VARIABLE_OPERATION_ERROR) {
    s += Parser::skipSpaces(s);
    for (const Assignment &a : assignments) {
        size_t size = std::strlen(a.text);
        if (std::strncmp(s, a.text, size) != 0 || (a.operation == -1 && s[1] == '=')) {
            continue;
        }
        operation = a.operation;
        if ((operation == Opcode::INC || operation == Opcode::DEC) && !isBlankText(s + size)) {
            break;
        }
        return s + size;
    }
    script_error(error, statement);
}

// What follows a name or an element in a statement: [index], .swizzle, or .call(args), which
// must end the statement.
const char *readSuffix(const char *s, String &index, String &member, String &args) {
    if (*s == '[') {
        return s + Parser::readBlock(s, index, '[', ']');
    }
    if (*s != '.') {
        return s;
    }
    s += 1 + Parser::readName(s + 1, member);
    if (member == "call") {
        s += Parser::readBlock(s, args, '(', ')');
        Parser::expectSymbol(s, 0);
    }
    return s;
}

// ".call(" after an object: the dynamic method call, which works on every object.
bool declarationIsDynamicCall(const char *s) {
    String name;
    const char *p = s + 1 + Parser::readName(s + 1, name);
    return name == "call" && Parser::getSymbol(p) == '(';
}

bool isUpdate(int operation) {
    return operation == Opcode::INC || operation == Opcode::DEC;
}

} // namespace

int Interpreter::get_builtin_type(const char *name) {
    for (size_t i = 0; i < sizeof(builtin_types) / sizeof(builtin_types[0]); i++) {
        if (std::strcmp(name, builtin_types[i]) == 0) {
            return builtin_codes[i];
        }
    }
    script_error("Interpreter::get_builtin_type(): unknown type of Variable\n");
}

int Interpreter::is_type_word(const char *name, NameSpace *scope) const {
    // Most names are no built-in type: only those that start as one are compared whole.
    for (const char *type : builtin_types) {
        if (name[0] == type[0] && std::strcmp(name, type) == 0) {
            return 1;
        }
    }
    return has_extern_class(name) || scope->isClass(name);
}

// The value type code of a type word; class_id receives the class of an object type.
int Interpreter::get_type_code(const char *name, NameSpace *scope, int &class_id) const {
    class_id = -1;
    if (has_extern_class(name)) {
        class_id = getExternClassID(name);
        return Variable::EXTERN_CLASS;
    }
    if (scope->isClass(name)) {
        class_id = scope->getClassID(name);
        return Variable::USER_CLASS;
    }
    return get_builtin_type(name);
}

int Interpreter::has_extern_variable(const char *name) const {
    return extern_variable_map.contains((name[0] == ':' && name[1] == ':') ? name + 2 : name);
}

int Interpreter::get_extern_variable(const char *name) const {
    int index = extern_variable_map.find((name[0] == ':' && name[1] == ':') ? name + 2 : name);
    if (index == -1) {
        script_error("Interpreter::get_extern_variable(): can't find \"%s\" variable\n", name);
    }
    return index;
}

// A statement that begins with a type word: a function, or a declaration of variables.
int Interpreter::parse_type_statement(const String &type, const char *p, NameSpace *scope) {
    if (*p == '(') {
        return parse_cast_statement(type, p, scope);
    }
    StringStack<64> name;
    String args;
    int size = Parser::readName(p, name);
    if (name == "operator") {
        return parse_operator_function(p, scope);
    }
    if (Parser::getSymbol(p + size) == '(') {
        size += Parser::readBlock(p + size, args, '(', ')');
        return size + parse_function_definition(name.get(), args.get(), p + size, scope);
    }
    String declarators;
    size = Parser::readArea(p, declarators);
    if (declarators.size() == 0 || declarators[declarators.size() - 1] != ';') {
        Parser::expectSymbol(p + size, ';');
    }
    declarators.resize(declarators.size() - 1);
    parse_variable_constructor(type, declarators.get(), scope);
    return size;
}

void Interpreter::parse_variable_constructor(const String &type, const char *declarators,
                                             NameSpace *scope) {
    if (isBlankText(declarators)) {
        script_error("Interpreter::parse_variable_constructor(): empty string\n");
    }
    int class_id = -1;
    int code = 0;
    if (!is_type_word(type.get(), scope)) {
        script_error("Interpreter::parse_variable_constructor(): unknown type \"%s\"\n",
                     type.get());
    }
    code = get_type_code(type.get(), scope, class_id);
    Vector<String> items;
    splitItems(declarators, items);
    for (const String &item : items) {
        parse_variable_declarator(code, class_id, item.get(), scope);
    }
}

// name, name = expression, name[] or name[size].
void Interpreter::parse_variable_declarator(int type, int class_id, const char *item,
                                            NameSpace *scope) {
    StringStack<64> name;
    const char *s = item + Parser::readName(item, name);
    s += Parser::skipSpaces(s);
    if (*s == '\0') {
        scope->addVariable(type, class_id, name.get());
    } else if (*s == '=') {
        parse_expression(s + 1, scope);
        emit2(Opcode::POP_V, scope->addVariable(type, class_id, name.get()));
    } else if (*s == '[') {
        String size;
        s += Parser::readBlock(s, size, '[', ']');
        s += Parser::skipSpaces(s);
        if (*s == '=') {
            int id = scope->addArray(type, class_id, name.get());
            parse_expression_array(s + 1, scope);
            emit2(Opcode::POP_AID, id);
            return;
        }
        if (*s != '\0') {
            script_error("Interpreter::parse_variable_constructor(): unknown token '%c' after "
                         "\"%s\"\n",
                         *s, name.get());
        }
        int id = scope->addArray(type, class_id, name.get());
        if (isBlankText(size.get())) {
            emit2(Opcode::PUSH_C, scope->addConstant(intValue(-1)));
        } else {
            parse_expression(size.get(), scope);
        }
        emit2(Opcode::NEW_ARRAY, id);
    } else {
        script_error("Interpreter::parse_variable_constructor(): unknown token '%c' after \"%s\"\n",
                     *s, name.get());
    }
}

// v = e, v op= e, v++, and the same on an element v[i] or a swizzle v.s; v.call(...).
void Interpreter::parse_variable(int id, const char *rest, NameSpace *scope) {
    const Variable &declared = scopes[id & 0xffff]->getValue(id >> 16);
    int type = declared.getType();
    const char *s = rest + Parser::skipSpaces(rest);
    if ((type == Variable::USER_CLASS || type == Variable::EXTERN_CLASS) && *s == '.' &&
        !declarationIsDynamicCall(s)) {
        if (type == Variable::USER_CLASS) {
            emit2(Opcode::PUSH_V, id);
            parse_user_class(declared.getClassId(), Opcode::END_OBJECT_DROP, s + 1, scope);
        } else {
            emit_extern_call(declared.getClassId(), s + 1, id, Opcode::CALLECF_DROP, scope);
        }
        return;
    }
    String index, member, args;
    s = readSuffix(s, index, member, args);
    if (member == "call") {
        parse_class_function_dynamic(id, args.get(), scope);
        emit1(Opcode::POP);
        return;
    }
    int operation = 0;
    const char *e = readAssignment(s, rest, operation);
    if (index.size() > 0) {
        emit_element_statement(Opcode::ELEM_V, Opcode::SET_ELEM_V, id, index.get(), operation, e,
                               scope);
    } else if (member.size() > 0) {
        int swizzle = get_swizzle(member.get());
        if (operation != -1) {
            emit3(Opcode::SWIZZLE_V, id, swizzle);
        }
        emit_new_value(operation, e, scope);
        emit3(Opcode::SET_SWIZZLE_V, id, swizzle);
    } else if (isUpdate(operation)) {
        emit2(operation == Opcode::INC ? Opcode::INC_V : Opcode::DEC_V, id);
    } else if (operation == Opcode::ADD) {
        emit_addition(id, e, scope);
    } else {
        if (operation != -1) {
            emit2(Opcode::PUSH_V, id);
        }
        emit_new_value(operation, e, scope);
        emit2(Opcode::POP_V, id);
    }
}

// v += e. When the code of e only reads values and calls pure built-ins, nothing but a run of
// script code started by an operator can change v before the addition, and the machine settles
// that case: PUSH_VT and ADD_VT then add to v in place, without copying v (a string that grows
// by += so grows in linear time).
void Interpreter::emit_addition(int id, const char *e, NameSpace *scope) {
    int push = emit2(Opcode::PUSH_V, id) - 1;
    parse_expression(e, scope);
    if (!reads_only(push + 2)) {
        emit1(Opcode::ADD);
        emit2(Opcode::POP_V, id);
        return;
    }
    code[push] = Opcode::PUSH_VT;
    emit2(Opcode::ADD_VT, id);
}

// Whether the code from address to the end only pushes and reads values, computes with them
// (the arithmetic, bitwise and comparison operators in all their forms) and calls pure
// built-ins: no jump, store, call of script code or other bound function.
bool Interpreter::reads_only(int address) const {
    using O = Opcode;
    auto between = [](int op, int first, int last) { return op >= first && op <= last; };
    for (int at = address; at < code.size(); at += 1 + O::getNumOperands(code[at])) {
        int op = code[at];
        if (op == O::CALLEF) {
            if (!Optimizer::isPureFunction(extern_functions[code[at + 1]].name)) {
                return false;
            }
        } else if (!between(op, O::PUSH_V, O::SWIZZLE_V) && !between(op, O::PUSH_A, O::SWIZZLE_A) &&
                   !between(op, O::NOT, O::NEG) && !between(op, O::MUL, O::GT_C)) {
            return false;
        }
    }
    return true;
}

// What follows a function's argument list: ';' declares it, a '{' body defines it. Answers the
// characters consumed of p.
int Interpreter::parse_function_definition(const char *name, const char *args, const char *p,
                                           NameSpace *scope) {
    int size = Parser::skipSpaces(p);
    if (p[size] == ';') {
        parse_function_prototype(name, args, nullptr, scope);
        return size + 1;
    }
    size += Parser::expectSymbol(p + size, '{');
    int body = 0;
    parse_function_prototype(name, args, p + size, scope, &body);
    return size + body;
}

// The new value from the old one on the stack: e, then the operation (none for '='), or the
// increment alone.
void Interpreter::emit_new_value(int operation, const char *e, NameSpace *scope) {
    if (isUpdate(operation)) {
        emit1(operation);
        return;
    }
    parse_expression(e, scope);
    if (operation != -1) {
        emit1(operation);
    }
}

// x[i] = e, x[i] op= e and x[i]++ on an element that read pushes and write stores (index on
// top, value below), or on a swizzle of it when a swizzle is given (the operand that follows
// read and write). The index goes through R0, the right side through R1.
void Interpreter::emit_element_statement(int read, int write, int id, const char *index,
                                         int operation, const char *e, NameSpace *scope,
                                         int swizzle) {
    if (operation == -1) {
        parse_expression(e, scope);
        parse_expression(index, scope);
    } else {
        parse_expression(index, scope);
        if (!isUpdate(operation)) {
            parse_expression(e, scope);
            emit1(Opcode::POP_R1);
        }
        emit4(Opcode::POP_R0, Opcode::PUSH_R0, read, id);
        if (swizzle != -1) {
            emit1(swizzle);
        }
        if (isUpdate(operation)) {
            emit1(operation);
        } else {
            emit2(Opcode::PUSH_R1, operation);
        }
        emit1(Opcode::PUSH_R0);
    }
    emit2(write, id);
    if (swizzle != -1) {
        emit1(swizzle);
    }
}

// a[...] element statements, a = array expression and a.method(args).
void Interpreter::parse_array_statement(int id, const char *rest, NameSpace *scope) {
    const char *s = rest + Parser::skipSpaces(rest);
    if (*s == '[') {
        String index;
        s += Parser::readBlock(s, index, '[', ']');
        parse_user_array_variable(id, index.get(), s, scope);
    } else if (*s == '=' && s[1] != '=') {
        parse_expression_array(s + 1, scope);
        emit2(Opcode::POP_AID, id);
    } else if (*s == '.') {
        String name, args;
        s += 1 + Parser::readName(s + 1, name);
        s += Parser::readBlock(s, args, '(', ')');
        Parser::expectSymbol(s, 0);
        parse_user_array_function(id, name.get(), args.get(), scope);
        emit1(Opcode::POP);
    } else {
        script_error("Interpreter::parse(): unknown operation '%c'\n", *s);
    }
}

// a[i] op, a[i][j] op, a[i].s op and a[i].call(name, ...) on an element of an array.
void Interpreter::parse_user_array_variable(int id, const char *index, const char *rest,
                                            NameSpace *scope) {
    const char *s = rest + Parser::skipSpaces(rest);
    UserArray *declared = getUserArray(scopes[id & 0xffff]->getArrayId(id >> 16));
    int element = declared->getElementType();
    if ((element == Variable::USER_CLASS || element == Variable::EXTERN_CLASS) && *s == '.' &&
        !declarationIsDynamicCall(s)) {
        parse_expression(index, scope);
        emit2(Opcode::PUSH_A, id);
        emit_object_member(element, declared->getElementClass(), Opcode::END_OBJECT_DROP, s + 1,
                           scope);
        return;
    }
    String second, member, args;
    s = readSuffix(s, second, member, args);
    if (member == "call") {
        int count = parse_class_function_dynamic_begin(args.get(), scope);
        parse_expression(index, scope);
        emit2(Opcode::PUSH_A, id);
        emit3(Opcode::CALLCFD, count, Opcode::POP);
        return;
    }
    int operation = 0;
    const char *e = readAssignment(s, rest, operation, ARRAY_OPERATION_ERROR);
    if (second.size() > 0) {
        emit_element2_statement(id, index, second.get(), operation, e, scope);
    } else if (member.size() > 0) {
        emit_element_statement(Opcode::SWIZZLE_A, Opcode::SET_SWIZZLE_A, id, index, operation, e,
                               scope, get_swizzle(member.get()));
    } else {
        emit_element_statement(Opcode::PUSH_A, Opcode::POP_A, id, index, operation, e, scope);
    }
}

// a[i][j] = e, a[i][j] op= e and a[i][j]++: the indices go through R0 and R1, the right side
// through R2.
void Interpreter::emit_element2_statement(int id, const char *index, const char *second,
                                          int operation, const char *e, NameSpace *scope) {
    if (operation == -1) {
        parse_expression(e, scope);
        parse_expression(index, scope);
        parse_expression(second, scope);
        emit2(Opcode::SET_ELEM_A, id);
        return;
    }
    parse_expression(index, scope);
    parse_expression(second, scope);
    if (!isUpdate(operation)) {
        parse_expression(e, scope);
        emit1(Opcode::POP_R2);
    }
    emit5(Opcode::POP_R1, Opcode::POP_R0, Opcode::PUSH_R0, Opcode::PUSH_R1, Opcode::ELEM_A);
    emit1(id);
    if (isUpdate(operation)) {
        emit1(operation);
    } else {
        emit2(Opcode::PUSH_R2, operation);
    }
    emit4(Opcode::PUSH_R0, Opcode::PUSH_R1, Opcode::SET_ELEM_A, id);
}

// Named constants from 0 (or the given value) upwards; no code.
void Interpreter::parse_enum(const char *body, NameSpace *scope) {
    Vector<String> items;
    splitItems(body, items);
    Variable value;
    for (int i = 0; i < items.size(); i++) {
        const char *item = items[i].get();
        if (i == items.size() - 1 && isBlankText(item)) {
            break;
        }
        String name;
        const char *s = item + Parser::readName(item, name);
        s += Parser::skipSpaces(s);
        if (*s == '=') {
            parse_expression_constant(value, s + 1);
        } else if (*s != '\0') {
            script_error("Interpreter::parse_enum(): unknown token '%c' in \"%s\" expression\n", *s,
                         body);
        }
        scope->addConstant(name.get(), value);
        value.inc();
    }
}
