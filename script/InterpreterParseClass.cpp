// Script classes in the compiler: class declarations and definitions, their pre-pass,
// constructors, destructors and operators, and the members generated for a class whose base is
// a bound engine class.
//
// A class body compiles like a function without arguments: a jump around it, then the class
// code (member initializers and the other statements of the body, method bodies jumped around)
// ending in RET. Constructing an object runs that code for every class of its chain.

#include "script/Interpreter.h"

#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"
#include "script/UserClass.h"

#include <cstring>

namespace {

// The operators a class may define, in the order they are tested ("<=" before "<").
const char *const class_operators[] = {"*", "/", "%", "+", "-", "==", "!=", "<=", ">=", "<", ">"};

// Reads "Name", "Name : Base" or "Name: Base" (a name may end in ':'); answers the characters
// consumed.
int readClassHead(const char *p, String &name, String &base) {
    int size = Parser::readName(p, name);
    bool colon = name.size() > 1 && name[name.size() - 1] == ':' && name[name.size() - 2] != ':';
    if (colon) {
        name.resize(name.size() - 1);
    } else {
        size += Parser::skipSpaces(p + size);
        colon = p[size] == ':' && p[size + 1] != ':';
        size += colon;
    }
    if (colon) {
        size += Parser::readName(p + size, base);
    }
    return size;
}

String specialName(const char *middle, const char *name) {
    return String("__") + middle + name + "__";
}

} // namespace

// class Name; class Name : Base; class Name { body }; class Name : Base { body };
int Interpreter::parse_class_statement(const char *p, NameSpace *scope) {
    String name, base;
    int size = readClassHead(p, name, base);
    size += Parser::skipSpaces(p + size);
    if (p[size] == ';') {
        parse_user_class_prototype(name.get(), base.get(), nullptr, scope);
        return size + 1;
    }
    size += Parser::expectSymbol(p + size, '{');
    int body = 0;
    parse_user_class_prototype(name.get(), base.get(), p + size, scope, &body);
    size += body;
    return size + Parser::expectSymbol(p + size, ';');
}

// The pre-pass: the class is declared (with its base unless the base is qualified). Answers the
// characters of its head; body receives the class scope when a body follows for the pre-pass to
// walk.
int Interpreter::parse_class_prototype(const char *s, NameSpace *scope, NameSpace *&body) {
    String name, base;
    int size = readClassHead(s, name, base);
    if (std::strstr(name.get(), "::") != nullptr) {
        return size;
    }
    bool qualified = std::strstr(base.get(), "::") != nullptr;
    int id =
        parse_user_class_prototype(name.get(), qualified ? nullptr : base.get(), nullptr, scope);
    if (Parser::getSymbol(s + size) == '{' && !qualified) {
        body = scopes[id & 0xffff]->getClass(id >> 16).scope;
    }
    return size;
}

// Declares (body null) or defines a class; a null name makes an unnamed class. Answers the
// class's scoped id.
int Interpreter::parse_user_class_prototype(const char *name, const char *base, const char *body,
                                            NameSpace *scope, int *consumed) {
    String hidden; // an unnamed class gets a name no script can write
    if (name == nullptr) {
        hidden = String::format("#%d", classes.size());
        name = hidden.get();
    }
    int index = NameSpace::findTable(scope->classes, name);
    int id = -1;
    if (index != -1) {
        id = (index << 16) | scope->getID();
        if (body != nullptr && scope->classes[index].begin != -1) {
            script_error("Interpreter::parse_user_class_prototype(): user class \"%s\" is already "
                         "defined\n",
                         name);
        }
    } else {
        id = scope->addClass(name);
        NameSpace *class_scope = new NameSpace(scope, name);
        class_scope->class_id = id;
        scope->getClass(id >> 16).scope = class_scope;
        getUserClass(id)->setID(id);
    }
    UserClass *user_class = getUserClass(id);
    int extern_base = -1;
    if (base != nullptr && base[0] != '\0') {
        if (scope->isClass(base)) {
            user_class->setBase(scope->getClassID(base));
        } else if (has_extern_class(base)) {
            extern_base = getExternClassID(base);
            user_class->setBase(-1);
        } else {
            script_error("Interpreter::parse_user_class_prototype(): can't find \"%s\" base "
                         "class\n",
                         base);
        }
    }
    if (body == nullptr) {
        return id;
    }
    NameSpace *class_scope = scope->getClass(id >> 16).scope;
    int map = -1;
    if (extern_base != -1) {
        map = scope->addArray(Variable::USER_CLASS, id, nullptr);
        emit4(Opcode::PUSH_C, scope->addConstant(intValue(-1)), Opcode::NEW_ARRAY, map);
    }
    int jump = emit2(Opcode::JMP, 0);
    scope->getClass(id >> 16).begin = code.size();
    if (extern_base != -1) {
        add_extern_base(id, extern_base, map);
    }
    depth++;
    int size = parse(body, class_scope);
    if (consumed != nullptr) {
        *consumed = size;
    }
    user_class->setBase(user_class->getBaseID());
    scope->getClass(id >> 16).end = code.size();
    emit1(Opcode::RET);
    patch(jump);
    return id;
}

// Constructors C(args) [: Base(args)] and destructors ~C(args) of the class whose scope this
// is; -1 when the statement is neither.
int Interpreter::parse_special_function(const String &name, const char *p, NameSpace *scope) {
    if (scope->class_id == -1 || *p != '(' || scope->name.size() == 0) {
        return -1;
    }
    bool constructor = name == scope->name;
    if (!constructor && !(name[0] == '~' && std::strcmp(name.get() + 1, scope->getName()) == 0)) {
        return -1;
    }
    String function = specialName(constructor ? "" : "~", scope->getName());
    String args, base, base_args, inner;
    int size = Parser::readBlock(p, args, '(', ')');
    size += Parser::skipSpaces(p + size);
    if (constructor && p[size] == ':' && p[size + 1] != ':') {
        size += 1 + Parser::readName(p + size + 1, base);
        size += Parser::readBlock(p + size, base_args, '(', ')');
        if (Parser::getSymbol(p + size) != '{') {
            Parser::expectSymbol(p + size, '{');
        }
        size += Parser::readBlock(p + size, inner, '{', '}');
        // The body begins with the call of the base class's constructor.
        String text = specialName("", base.get()) + "(" + base_args + ");" + inner + "}";
        parse_function_prototype(function.get(), args.get(), text.get(), scope);
        return size;
    }
    return size + parse_function_definition(function.get(), args.get(), p + size, scope);
}

// Type operatorX(args) { body } or ...; answers what it consumed after the type word.
int Interpreter::parse_operator_function(const char *p, NameSpace *scope) {
    String name, args;
    int size = Parser::readName(p, name);
    size += Parser::skipSpaces(p + size);
    const char *op = nullptr;
    for (const char *candidate : class_operators) {
        if (std::strncmp(p + size, candidate, std::strlen(candidate)) == 0) {
            op = candidate;
            break;
        }
    }
    if (op == nullptr) {
        script_error("Interpreter::parse(): unknown token '%c'\n", p[size]);
    }
    size += static_cast<int>(std::strlen(op));
    String function = specialName("operator", op);
    size += Parser::readBlock(p + size, args, '(', ')');
    return size + parse_function_definition(function.get(), args.get(), p + size, scope);
}

// A method that the compiler writes itself: declared in the class scope with defaults from an
// argument text, taking its arguments straight from the stack (no prologue). Its code follows
// at the current position; the caller emits it and then RET.
int Interpreter::add_generated_method(NameSpace *scope, const char *name, int num_args,
                                      const char *info) {
    Vector<String> defaults;
    splitItems(info, defaults);
    int id = scope->addFunction(name, num_args);
    NameSpace::FunctionDecl &f = scope->getFunction(id >> 16);
    f.scope = new NameSpace(scope);
    f.scope->function = id;
    for (int i = 0; i < num_args; i++) {
        NameSpace::ArgumentDecl a;
        a.name = String::format("a%d", i);
        a.type = "int";
        if (i < defaults.size()) {
            a.default_value = trimmedText(defaults[i].get());
        }
        scope->getFunction(id >> 16).arguments.append(a);
    }
    scope->getFunction(id >> 16).entry = code.size();
    scope->getFunctionAddresses()[id >> 16] = code.size();
    return id;
}

// The members of a class whose base is the bound class E: "extern" holds the engine object
// the script object wraps; a hidden map of the declaring scope registers the script object of
// each engine object (cast finds it, set_extern and E's constructors register it), and a hidden
// constant names the map for the object's destruction (UserClass::EXTERN_MAP); one wrapper
// per method of E that the class does not define itself calls it on "extern".
//
// The map (made by the caller) is made once, where the class is defined, not at every
// construction: a construction must not forget the objects registered before it.
void Interpreter::add_extern_base(int class_id, int extern_index, int map) {
    ExternClassBase *base = getExternClass(extern_index);
    NameSpace *scope = scopes[class_id & 0xffff]->getClass(class_id >> 16).scope;
    int object = scope->addVariable(Variable::EXTERN_CLASS, extern_index, "extern");
    scope->variables[object >> 16].used = 1;
    scope->addConstant(UserClass::EXTERN_MAP, intValue(map));
    int zero = scope->addConstant(intValue(0));
    int check = UserArray::getFunction("check", 2);
    int append = UserArray::getFunction("append", 2);
    auto method = [&](const char *name, int num_args, const char *info, auto body) {
        int jump = emit2(Opcode::JMP, 0);
        int id = add_generated_method(scope, name, num_args, info);
        body(id);
        emit1(Opcode::RET);
        scope->getFunction(id >> 16).end = code.size();
        patch(jump);
    };
    auto registration = [&] {
        emit4(Opcode::PUSH_THIS, class_id, Opcode::PUSH_V, object);
        emit4(Opcode::CALL_ARRAY, map, append, Opcode::POP);
        emit2(Opcode::PUSH_V, object);
    };
    method("cast", 1, "", [&](int id) {
        int saved = hidden_variable(scope->getFunction(id >> 16).scope);
        emit4(Opcode::POP_V, saved, Opcode::PUSH_C, zero);
        emit5(Opcode::PUSH_V, saved, Opcode::CALL_ARRAY, map, check);
    });
    method("set_extern", 1, "", [&](int) {
        emit2(Opcode::POP_V, object);
        registration();
    });
    String constructor = specialName("", getExternClassName(extern_index).get());
    for (int i = 0; i < base->get_num_constructors(); i++) {
        method(constructor.get(), base->get_constructor_num_args(i),
               base->get_constructor_args(i).get(), [&](int) {
                   emit5(Opcode::NEW_EC, extern_index, i, Opcode::POP_V, object);
                   registration();
               });
    }
    for (int i = 0; i < base->get_num_functions(); i++) {
        const char *name = base->get_function_name(i).get();
        int num_args = base->get_function_num_args(i);
        if (scope->findFunction(name, num_args, false) != -1) {
            continue;
        }
        method(name, num_args, base->get_function_args(i).get(),
               [&](int) { emit5(Opcode::PUSH_V, object, Opcode::CALLECF, extern_index, i); });
    }
}
