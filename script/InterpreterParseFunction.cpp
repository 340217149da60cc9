// Functions and calls: declarations and definitions of script functions, calls of script and
// bound functions with default and reference arguments, dynamic calls and yield.
//
// Reference arguments are copy-in, copy-out. Every return of a function with reference
// arguments first copies their final values into hidden global variables, one per argument,
// and the caller copies those into its own variables. A global is outside every function's
// locals, so the values survive the restore of a recursing function's saved locals.

#include "script/Interpreter.h"

#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"

#include <cstring>

namespace {

const char *const prototype_prefix = "Interpreter::parse_function_prototype(): ";

// A literal format: the raw text of adjacent string literals, false for anything else.
bool readLiteralFormat(const char *item, String &format) {
    const char *s = item + Parser::skipSpaces(item);
    if (*s != '"') {
        return false;
    }
    String part;
    while (*s == '"') {
        s += Parser::readBlock(s, part, '"', '"');
        format += part;
        s += Parser::skipSpaces(s);
    }
    return *s == '\0';
}

// One conversion per '%' that is neither part of "%%" nor the last character.
int countConversions(const char *format) {
    int count = 0;
    for (const char *s = format; *s != '\0'; s++) {
        if (*s == '%' && s[1] == '%') {
            s++;
        } else if (*s == '%' && s[1] != '\0') {
            count++;
        }
    }
    return count;
}

// A variable-length call passes the count of its further arguments right after the declared
// ones, so the bound function takes exactly the values its caller pushed.
void insertFurtherCount(Vector<String> &items, int num_args) {
    Vector<String> further;
    for (int i = num_args; i < items.size(); i++) {
        further.append(items[i]);
    }
    items.resize(num_args);
    items.append(String::format("%d", further.size()));
    items.append(further);
}

} // namespace

// Declares the function (body null) or defines it; body is the text after its '{', of which
// consumed receives what the definition used, the closing '}' included.
int Interpreter::parse_function_prototype(const char *name, const char *args, const char *body,
                                          NameSpace *scope, int *consumed) {
    Vector<String> items;
    splitItems(args, items);
    int num_args = items.size();
    int id = -1;
    bool declared = false;
    if (std::strstr(name, "::") != nullptr) {
        declared = scope->isFunction(name, num_args);
        id = declared ? scope->getFunctionID(name, num_args) : scope->addFunction(name, num_args);
    } else {
        int index = scope->findFunction(name, num_args, false);
        declared = index != -1;
        id = declared ? (index << 16 | scope->getID()) : scope->addFunction(name, num_args);
    }
    NameSpace *owner = scopes[id & 0xffff];
    NameSpace::FunctionDecl &f = owner->getFunction(id >> 16);
    if (!declared) {
        f.scope = new NameSpace(owner);
        f.scope->function = id;
        String qualified;
        owner->getPrefix(qualified);
        qualified += f.name;
        qualified += "()";
        Variable text;
        text.setString(qualified);
        f.scope->addConstant("__FUNC__", text);
    }
    if (body != nullptr && f.entry != -1) {
        script_error("%sfunction \"%s\" is already defined\n", prototype_prefix, name);
    }
    int jump = -1;
    if (body != nullptr) {
        jump = emit2(Opcode::JMP, 0);
        f.entry = code.size();
        owner->getFunctionAddresses()[id >> 16] = f.entry;
    }
    for (int i = 0; i < num_args; i++) {
        parse_function_argument(id, i, items[i].get(), declared, name);
        if (body != nullptr) {
            const NameSpace::ArgumentDecl &a = f.arguments[i];
            emit2(a.array ? Opcode::POP_AID : Opcode::POP_V, a.id);
        }
    }
    if (!declared) {
        Vector<int> results;
        bool any = false;
        for (const NameSpace::ArgumentDecl &a : f.arguments) {
            results.append(a.reference ? hidden_variable(global) : -1);
            any |= a.reference != 0;
        }
        if (any) {
            reference_results.append(id)->data = results;
        }
    }
    if (body != nullptr) {
        depth++;
        int size = parse(body, f.scope);
        if (consumed != nullptr) {
            *consumed = size;
        }
        emit2(Opcode::PUSH_C, f.scope->addConstant(intValue(0)));
        emit_reference_results(f.scope);
        emit1(Opcode::RET);
        owner->getFunction(id >> 16).end = code.size();
        patch(jump);
    }
    return id;
}

// One item of an argument list: "type [&]name [[]] [= default]".
void Interpreter::parse_function_argument(int id, int index, const char *item, bool declared,
                                          const char *function) {
    NameSpace *owner = scopes[id & 0xffff];
    NameSpace::FunctionDecl &f = owner->getFunction(id >> 16);
    NameSpace::ArgumentDecl a;
    const char *s = item + Parser::skipSpaces(item);
    if (*s == '\0' || *s == '&') {
        script_error("%scan't read argument type in \"%s\" function\n", prototype_prefix, function);
    }
    s += Parser::readName(s, a.type);
    s += Parser::skipSpaces(s);
    a.reference = *s == '&';
    s += a.reference;
    if (isBlankText(s) || Parser::getSymbol(s) == '=' || Parser::getSymbol(s) == '[') {
        script_error("%scan't read argument name in \"%s\" function\n", prototype_prefix, function);
    }
    s += Parser::readName(s, a.name);
    if (!is_type_word(a.type.get(), f.scope)) {
        script_error("%sunknown type of argument \"%s\" in \"%s\" function\n", prototype_prefix,
                     a.type.get(), function);
    }
    if (Parser::getSymbol(s) == '[') {
        String inside;
        s += Parser::readBlock(s, inside, '[', ']');
        a.array = 1;
        if (!isBlankText(inside.get()) || a.reference) {
            script_error("%scan't reference array\n", prototype_prefix);
        }
    }
    s += Parser::skipSpaces(s);
    if (*s == '=') {
        a.default_value = trimmedText(s + 1);
    } else if (*s != '\0') {
        script_error("%sunknown token '%c' in \"%s\" function\n", prototype_prefix, *s, function);
    }
    if (!declared) {
        int class_id = -1;
        int code = get_type_code(a.type.get(), f.scope, class_id);
        NameSpace *body = f.scope;
        a.id = a.array ? body->addArray(code, class_id, a.name.get())
                       : body->addVariable(code, class_id, a.name.get());
        a.array ? (void)(body->arrays[a.id >> 16].used = 1)
                : (void)(body->variables[a.id >> 16].used = 1);
        owner->getFunction(id >> 16).arguments.append(a);
        return;
    }
    NameSpace::ArgumentDecl &old = f.arguments[index];
    if (old.type != a.type || old.default_value != a.default_value ||
        old.reference != a.reference || old.array != a.array) {
        script_error("%sdifferent argument prototype \"%s\" in \"%s\" function\n", prototype_prefix,
                     a.name.get(), function);
    }
    if (old.name != a.name) {
        if (f.scope->findName(a.name.get())) {
            script_error("%sbad argument name \"%s\" in \"%s\" function\n", prototype_prefix,
                         a.name.get(), function);
        }
        old.array ? f.scope->renameArray(old.name.get(), a.name.get())
                  : f.scope->renameVariable(old.name.get(), a.name.get());
        old.name = a.name;
    }
}

// A call of a script or bound function by name; opcode (CALLEF or CALLEF_DROP) is for bound
// functions.
void Interpreter::parse_function(const char *name, int opcode, const char *args, NameSpace *scope) {
    Vector<String> items;
    splitItems(args, items);
    if (scope->isFunction(name)) {
        int id = scope->getFunctionID(name, items.size());
        parse_function_begin(id, args, scope);
        int class_id = scope->getParentClass();
        if (class_id != -1 && std::strstr(name, "::") == nullptr) {
            emit3(Opcode::CALL_THISV, class_id, id);
        } else {
            emit2(Opcode::CALLF, id);
        }
        parse_function_end(id, args, scope);
        return;
    }
    if (!has_extern_function(name)) {
        script_error("Interpreter::parse_function(): unknown function \"%s\"\n", name);
    }
    int index = get_extern_function(name, items.size(), 1);
    ExternFunctionBase *function = getExternFunction(index);
    parse_args(function->get_num_args(), args, function->get_args().get(), scope);
    emit2(opcode, index);
}

// The arguments of a script function, the defaults of the missing ones included, compiled
// from the last to the first. A reference argument must be a variable: its value comes back.
void Interpreter::parse_function_begin(int id, const char *args, NameSpace *scope) {
    NameSpace::FunctionDecl &f = scopes[id & 0xffff]->getFunction(id >> 16);
    Vector<String> items;
    splitItems(args, items);
    if (items.size() > f.getNumArgs()) {
        script_error("Interpreter::parse_function_begin(): too many arguments\n");
    }
    Vector<String> texts;
    for (int i = 0; i < f.getNumArgs(); i++) {
        const NameSpace::ArgumentDecl &a = f.arguments[i];
        bool given = i < items.size() && !isBlankText(items[i].get());
        if (!given && a.default_value.size() == 0) {
            script_error("Interpreter::parse_function_begin(): too few arguments\n");
        }
        String text = given ? trimmedText(items[i].get()) : a.default_value;
        MemberReference member;
        if (given && a.reference && !scope->isVariable(text.get()) &&
            !find_member_reference(text.get(), scope, member)) {
            script_error("Interpreter::parse_function_begin(): bad reference \"%s\"\n", text.get());
        }
        texts.append(text);
    }
    for (int i = texts.size() - 1; i >= 0; i--) {
        if (f.arguments[i].array) {
            parse_expression_array(texts[i].get(), scope);
        } else {
            parse_expression(texts[i].get(), scope);
        }
    }
}

// After the call: each reference argument's final value goes back into the caller's variable.
void Interpreter::parse_function_end(int id, const char *args, NameSpace *scope) {
    auto *results = reference_results.find(id);
    if (results == nullptr) {
        return;
    }
    Vector<String> items;
    splitItems(args, items);
    for (int i = 0; i < items.size() && i < results->data.size(); i++) {
        if (results->data[i] == -1 || isBlankText(items[i].get())) {
            continue;
        }
        String text = trimmedText(items[i].get());
        MemberReference member;
        if (!scope->isVariable(text.get()) && find_member_reference(text.get(), scope, member)) {
            emit4(Opcode::PUSH_V, member.object, Opcode::SET_OBJECT, member.class_id);
            emit3(Opcode::MOV_VV, member.variable, results->data[i]);
            emit2(Opcode::END_OBJECT, member.class_id);
        } else {
            emit3(Opcode::MOV_VV, scope->getVariableID(text.get()), results->data[i]);
        }
    }
}

// Before a return of a function with reference arguments: their values for the caller.
void Interpreter::emit_reference_results(NameSpace *scope) {
    int id = scope->getParentFunction();
    auto *results = id == -1 ? nullptr : reference_results.find(id);
    if (results == nullptr) {
        return;
    }
    NameSpace::FunctionDecl &f = scopes[id & 0xffff]->getFunction(id >> 16);
    for (int i = 0; i < results->data.size(); i++) {
        if (results->data[i] != -1) {
            emit3(Opcode::MOV_VV, results->data[i], f.arguments[i].id);
        }
    }
}

// The arguments of a bound function against its argument text: defaults, "[]" arrays, "..."
// for any number of further arguments, and the count of a literal format.
void Interpreter::parse_args(int num_args, const char *args, const char *info, NameSpace *scope) {
    Vector<String> items, infos;
    splitItems(args, items);
    splitItems(info != nullptr ? info : "", infos);
    int count = 0;
    while (count < items.size() && !isBlankText(items[count].get())) {
        count++;
    }
    items.resize(count);
    int variadic = infos.size(); // the position of "...", or past the last item
    for (int i = 0; i < infos.size(); i++) {
        if (trimmedText(infos[i].get()) == "...") {
            variadic = i;
            break;
        }
    }
    if (variadic == 0 && infos.size() > 0 && count > 0) {
        script_error("Interpreter::parse_args(): bad variable-length argument\n");
    }
    String format;
    if (variadic < infos.size() && count >= variadic &&
        readLiteralFormat(items[variadic - 1].get(), format)) {
        int expected = 1 + countConversions(format.get());
        int given = count - (variadic - 1);
        if (expected != given) {
            script_error(expected < given
                             ? "Interpreter::parse_args(): too many arguments for format %s\n"
                             : "Interpreter::parse_args(): too few arguments for format %s\n",
                         items[variadic - 1].get());
        }
    }
    if (count > num_args && variadic == infos.size()) {
        script_error("Interpreter::parse_args(): too many arguments for function with %d "
                     "arguments\n",
                     num_args);
    }
    if (count < num_args && infos.size() == 0) {
        script_error("Interpreter::parse_args(): too few arguments\n");
    }
    for (int i = count; i < num_args; i++) {
        String text = i < infos.size() ? trimmedText(infos[i].get()) : String();
        if (text.size() == 0) {
            script_error("Interpreter::parse_args(): can't read %d default argument\n", i);
        }
        if (text == "[]" || text == "...") {
            script_error("Interpreter::parse_args(): too few arguments\n");
        }
        items.append(text);
    }
    if (count < num_args && infos.size() > num_args && variadic != num_args) {
        script_error("Interpreter::parse_args(): too many default arguments\n");
    }
    if (variadic < infos.size()) {
        insertFurtherCount(items, num_args);
    }
    for (int i = items.size() - 1; i >= 0; i--) {
        if (i < variadic && i < infos.size() && trimmedText(infos[i].get()) == "[]") {
            parse_expression_array(items[i].get(), scope);
        } else {
            parse_expression(items[i].get(), scope);
        }
    }
}

namespace {

// The operand count of a dynamic call: the further arguments, or -1 when an array holds them.
int dynamicCount(const Vector<String> &items, NameSpace *scope) {
    if (items.size() == 2) {
        return scope->isArray(trimmedText(items[1].get()).get()) ? -1 : 1;
    }
    return items.size() - 1;
}

} // namespace

// call(f, ...) and thread(f, ...): the arguments, then the callee, from the last to the first.
void Interpreter::parse_function_dynamic(int opcode, const char *args, NameSpace *scope) {
    Vector<String> items;
    splitItems(args, items);
    if (items.size() == 0) {
        script_error("Interpreter::parse_function_dynamic(): too few arguments for function\n");
    }
    int count = dynamicCount(items, scope);
    for (int i = items.size() - 1; i >= 0; i--) {
        if (i == 1 && count == -1) {
            emit2(Opcode::PUSH_AID, scope->getArrayID(trimmedText(items[1].get()).get()));
        } else {
            parse_expression(items[i].get(), scope);
        }
    }
    emit3(opcode, scope->getID(), count);
}

// v.call(name, ...): the arguments and the method, then the object.
void Interpreter::parse_class_function_dynamic(int id, const char *args, NameSpace *scope) {
    int count = parse_class_function_dynamic_begin(args, scope);
    emit2(Opcode::PUSH_V, id);
    emit2(Opcode::CALLCFD, count);
}

// The arguments and the method name of a dynamic method call; answers the count operand.
int Interpreter::parse_class_function_dynamic_begin(const char *args, NameSpace *scope) {
    Vector<String> items;
    splitItems(args, items);
    if (items.size() == 0) {
        script_error("Interpreter::parse_class_function_dynamic_begin(): too few arguments for "
                     "function\n");
    }
    int count = dynamicCount(items, scope);
    for (int i = items.size() - 1; i >= 0; i--) {
        if (i == 1 && count == -1) {
            emit2(Opcode::PUSH_AID, scope->getArrayID(trimmedText(items[1].get()).get()));
        } else {
            parse_expression(items[i].get(), scope);
        }
    }
    return count;
}

// new(name, ...).
void Interpreter::parse_class_constructor(const char *args, NameSpace *scope) {
    Vector<String> items;
    splitItems(args, items);
    if (items.size() == 0) {
        script_error("Interpreter::parse_class_constructor(): too few arguments for constructor\n");
    }
    for (int i = items.size() - 1; i >= 0; i--) {
        parse_expression(items[i].get(), scope);
    }
    emit3(Opcode::CALLCCD, scope->getID(), items.size() - 1);
}

// yield: returns the value; the next call resumes here and drops its own arguments.
void Interpreter::parse_function_yield(const char *text, NameSpace *scope) {
    int id = scope->getParentFunction();
    if (id == -1) {
        script_error("Interpreter::parse_function_yield(): can't yield from this statement\n");
    }
    if (isBlankText(text)) {
        emit2(Opcode::PUSH_C, scope->addConstant(intValue(0)));
    } else {
        parse_expression(text, scope);
    }
    emit_reference_results(scope);
    emit2(Opcode::YIELD, id);
    int num_args = scopes[id & 0xffff]->getFunction(id >> 16).getNumArgs();
    for (int i = 0; i < num_args; i++) {
        emit1(Opcode::POP);
    }
}
