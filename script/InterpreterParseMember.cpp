// Members of objects in the compiler: member access on script objects (variables, arrays,
// methods, dynamic calls), calls on bound engine objects, construction with new, casts, this,
// and access control.
//
// Member access on a script object finds the member in the object's class or its bases, in each
// class's own tables. In an expression it leaves a value (mode END_OBJECT_KEEP); in a statement
// it assigns or calls (mode END_OBJECT_DROP). Reading a member reads the object's storage
// through its value; writing, and calling array methods, enter the object (SET_OBJECT ...
// END_OBJECT) and use the class scope's ids, which then name the object's storage.

#include "script/Interpreter.h"

#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"
#include "script/UserClass.h"

namespace {

const char *const member_prefix = "Interpreter::parse_user_class(): ";

// Only these two kinds of value can carry a further ".member" chain through emit_object_member.
// After any other type a '.' is read as a swizzle.
bool isObjectType(int type) {
    return type == Variable::USER_CLASS || type == Variable::EXTERN_CLASS;
}

} // namespace

// The text of a member chain after its '.': names with their (args) and [index] parts and
// the further ".name"s ("pos.x", "items[2].f(1)"); answers the characters consumed from s.
int Interpreter::read_member(const char *s, String &member) {
    // The '+ 1' steps over the '.' without checking it, so the caller must already have seen one
    // there, possibly after spaces.
    const char *p = s + Parser::skipSpaces(s) + 1;
    while (true) {
        String name, inside;
        p += Parser::readName(p, name);
        member += name;
        // Repeats, so several blocks in a row such as "f(1)[2]" all join the same name. The
        // brackets are put back by hand because the text read from a block comes without them.
        for (char c = Parser::getSymbol(p); c == '(' || c == '['; c = Parser::getSymbol(p)) {
            p += Parser::readBlock(p, inside, c, c == '(' ? ')' : ']');
            member += String::format("%c%s%c", c, inside.get(), c == '(' ? ')' : ']');
        }
        // Works on a copy of the position: if no further name follows, spaces and a '.' that were
        // only looked at stay unconsumed. For ".pos.x + 1" the member is "pos.x" and the answer is
        // 6, which leaves " + 1" to the caller.
        const char *q = p + Parser::skipSpaces(p);
        if (*q != '.' || !(String::isalpha(Parser::getSymbol(q + 1)) ||
                           Parser::getSymbol(q + 1) == '_')) {
            return static_cast<int>(p - s);
        }
        member += ".";
        p = q + 1;
    }
}

// A private member is reachable from code of its own class and of the classes derived from it.
void Interpreter::check_member_access(NameSpace *owner, int owner_class, const char *name,
                                      const char *format, NameSpace *scope) {
    if (!owner->isPrivate(name)) {
        return;
    }
    // Code outside a class has no caller class and is refused. When B derives from A, a private
    // member of A passes for code of B, because B's isClass() accepts A's id; code of A can't
    // reach B's private members this way.
    UserClass *caller = getUserClass(scope->getParentClass());
    if (caller == nullptr || !caller->isClass(owner_class)) {
        script_error(format, name);
    }
}

// v.m as a reference argument: v a variable of a script class, m a member variable of it.
bool Interpreter::find_member_reference(const char *text, NameSpace *scope,
                                        MemberReference &reference) {
    // Answers false, without an error, for text of another shape, so the caller can compile it in
    // another way. The reference holds a usable result only when the answer is true, since object
    // is filled in before the last checks.
    String object, member;
    const char *s = text + Parser::readName(text, object);
    if (*s != '.' || !scope->isVariable(object.get())) {
        return false;
    }
    s += 1 + Parser::readName(s + 1, member);
    reference.object = scope->getVariableID(object.get());
    // An id packs two numbers: the scope in the low 16 bits and the index in that scope's table
    // above them. Index 3 in scope 5 gives (3 << 16) | 5 = 196613; masking with 0xffff gives back
    // 5, and shifting right by 16 gives 3.
    const Variable &declared = scopes[reference.object & 0xffff]->getValue(reference.object >> 16);
    // Text after the member, as in "v.m[0]" or "v.m + 1", makes this an ordinary expression and
    // not a reference.
    if (!isBlankText(s) || declared.getType() != Variable::USER_CLASS) {
        return false;
    }
    // Goes from the variable's class towards its bases, so the nearest declaration of a name hides
    // those further up.
    for (UserClass *c = getUserClass(declared.getClassId()); c != nullptr; c = c->getBase()) {
        NameSpace *owner = c->getScope();
        int index = NameSpace::findTable(owner->variables, member.get());
        if (index != -1) {
            // A private member met from the wrong scope raises an error here instead of answering
            // false, so the search doesn't go on to a base class.
            check_member_access(owner, c->getID(), member.get(),
                                "Interpreter::parse_user_class(): \"%s\" class member is not "
                                "accessible from this scope\n",
                                scope);
            owner->variables[index].used = 1;
            // This is the class that declares the member, which may be a base of the variable's
            // own class. It has to agree with the scope id packed into reference.variable.
            reference.class_id = c->getID();
            reference.variable = (index << 16) | owner->getID();
            return true;
        }
    }
    return false;
}

// The member access of text on an object of class_id that is on the stack.
void Interpreter::parse_user_class(int class_id, int mode, const char *text, NameSpace *scope) {
    // The object is already on the stack, and the code emitted from here on consumes it. The name
    // is resolved first, and the rest of the text then goes to the handler for the kind of member
    // found.
    String name;
    const char *s = text + Parser::readName(text, name);
    s += Parser::skipSpaces(s);
    UserClass *c = getUserClass(class_id);
    // Follows the search so that the error below can name a class after c has become null. It then
    // holds the last class searched, at the end of the base chain.
    int last = class_id;
    int variable = -1, array = -1, function = -1;
    for (; c != nullptr; c = c->getBase()) {
        NameSpace *owner = c->getScope();
        last = c->getID();
        // The three kinds are looked up together in one class before moving to its base. A
        // function in a derived class therefore hides a variable of the same name in a base.
        // Within one class a variable comes before an array, and both before a function.
        variable = NameSpace::findTable(owner->variables, name.get());
        array = variable == -1 ? NameSpace::findTable(owner->arrays, name.get()) : -1;
        // Any argument count will do at this point, as only the name matters;
        // parse_member_function picks the overload by count.
        function = owner->findFunction(name.get(), NameSpace::ANY_COUNT, false);
        if (variable != -1 || array != -1 || function != -1) {
            break;
        }
    }
    if (c == nullptr) {
        // Tried only after the whole chain has failed, so a class that declares its own member
        // named "call" gets that member and not the dynamic call.
        if (name == "call" && *s == '(') {
            String args;
            // Expecting symbol 0 means that the text must end after the closing parenthesis:
            // nothing can be chained onto a dynamic call here.
            Parser::expectSymbol(s + Parser::readBlock(s, args, '(', ')'), 0);
            emit1(Opcode::POP_R0);
            int count = parse_class_function_dynamic_begin(args.get(), scope);
            emit3(Opcode::PUSH_R0, Opcode::CALLCFD, count);
            // The dynamic call leaves a value on the stack. A statement has no use for it, and
            // without this POP the stack would grow with each such statement.
            if (mode == Opcode::END_OBJECT_DROP) {
                emit1(Opcode::POP);
            }
            return;
        }
        // script_error doesn't return, which the code below depends on: c is null here and is used
        // without another test.
        script_error("%sunknown \"%s\" class member \"%s\"\n", member_prefix,
                     getUserClassName(last).get(), name.get());
    }
    NameSpace *owner = c->getScope();
    check_member_access(owner, c->getID(), name.get(),
                        "Interpreter::parse_user_class(): \"%s\" class member is not accessible "
                        "from this scope\n",
                        scope);
    if (variable != -1) {
        owner->variables[variable].used = 1;
        // Passes the id of the declaring class c, not class_id, because the member's index is only
        // meaningful in the scope of c.
        parse_member_variable(c->getID(), (variable << 16) | owner->getID(), mode, name, s, scope);
    } else if (array != -1) {
        owner->arrays[array].used = 1;
        parse_member_array(c->getID(), (array << 16) | owner->getID(), mode, name, s, scope);
    } else {
        parse_member_function(c->getID(), mode, name, s, scope);
    }
}

// A statement hands all the text after the name to parse_variable. An expression accepts four
// forms: the bare name, one [index], a member of an object value, and a swizzle. A bare name as a
// statement does nothing useful and ends in the error.
void Interpreter::parse_member_variable(int class_id, int member, int mode, const String &name,
                                        const char *s, NameSpace *scope) {
    const Variable &declared = scopes[member & 0xffff]->getValue(member >> 16);
    if (mode == Opcode::END_OBJECT_DROP && *s != '\0') {
        // Member ids name this object's storage only between SET_OBJECT and END_OBJECT, so the
        // code of the whole operation has to be emitted between the two.
        emit2(Opcode::SET_OBJECT, class_id);
        parse_variable(member, s, scope);
        emit2(Opcode::END_OBJECT, class_id);
        return;
    }
    if (mode == Opcode::END_OBJECT_KEEP) {
        String part;
        if (*s == '\0') {
            emit3(Opcode::PUSH_MEMBER, class_id, member);
            return;
        }
        if (*s == '[') {
            const char *rest = s + Parser::readBlock(s, part, '[', ']');
            // The index must end the text. "m[0][1]" fails this test and falls through to the
            // error at the end.
            if (Parser::getSymbol(rest) == '\0') {
                // The object is already on the stack, so the index value lands on top of it, and
                // ELEM_MEMBER finds both.
                parse_expression(part.get(), scope);
                emit3(Opcode::ELEM_MEMBER, class_id, member);
                return;
            }
        } else if (*s == '.' && isObjectType(declared.getType())) {
            // The member's value replaces the object on the stack, and the rest of the chain is
            // compiled against it. For "a.b.x", with a an object and b a vector, this emits
            // PUSH_MEMBER for a, then handles "b.x" and emits SWIZZLE_MEMBER for b.
            emit3(Opcode::PUSH_MEMBER, class_id, member);
            emit_object_member(declared.getType(), declared.getClassId(), mode, s + 1, scope);
            return;
        } else if (*s == '.') {
            // Exactly one component name may follow, and it is turned into a swizzle code at
            // compile time.
            const char *rest = s + 1 + Parser::readName(s + 1, part);
            if (Parser::getSymbol(rest) == '\0') {
                emit4(Opcode::SWIZZLE_MEMBER, class_id, member, get_swizzle(part.get()));
                return;
            }
        }
    }
    script_error("%sunknown operation for \"%s\" variable\n", member_prefix, name.get());
}

// Handles elements, array methods and assignment of the whole array. A bare array name has no
// value of its own, so it ends in the last error.
void Interpreter::parse_member_array(int class_id, int array, int mode, const String &name,
                                     const char *s, NameSpace *scope) {
    bool keep = mode == Opcode::END_OBJECT_KEEP;
    if (*s == '[') {
        String index, second;
        const char *rest = s + Parser::readBlock(s, index, '[', ']');
        rest += Parser::skipSpaces(rest);
        // In a statement everything after the index, such as an assignment, is left to
        // parse_user_array_variable, which runs with the object entered.
        if (!keep) {
            emit2(Opcode::SET_OBJECT, class_id);
            parse_user_array_variable(array, index.get(), rest, scope);
            emit2(Opcode::END_OBJECT, class_id);
            return;
        }
        // The element type comes from the array's declaration and decides whether a '.' after the
        // index means a member of an object or a swizzle.
        UserArray *declared = getUserArray(scopes[array & 0xffff]->getArrayId(array >> 16));
        if (*rest == '\0') {
            parse_expression(index.get(), scope);
            emit3(Opcode::PUSH_MEMBER_A, class_id, array);
            return;
        }
        if (*rest == '.' && isObjectType(declared->getElementType())) {
            parse_expression(index.get(), scope);
            // The element is now the object on the stack, and the text after the '.' is compiled
            // as a member of it, as for a plain member variable.
            emit3(Opcode::PUSH_MEMBER_A, class_id, array);
            emit_object_member(declared->getElementType(), declared->getElementClass(), mode,
                               rest + 1, scope);
            return;
        }
        const char *end = rest + Parser::readBlock(rest, second, '[', ']');
        if (*rest == '.') {
            end = rest + 1 + Parser::readName(rest + 1, second);
        }
        // Accepts one more index or one swizzle with nothing after it: "a[i][j]" or "a[i].xy".
        // Longer chains end in the error.
        if ((*rest == '[' || *rest == '.') && Parser::getSymbol(end) == '\0') {
            // ELEM_A and SWIZZLE_A are given the array's id but no class, so even this read has to
            // enter the object first.
            emit2(Opcode::SET_OBJECT, class_id);
            parse_expression(index.get(), scope);
            if (*rest == '[') {
                parse_expression(second.get(), scope);
                emit2(Opcode::ELEM_A, array);
            } else {
                emit3(Opcode::SWIZZLE_A, array, get_swizzle(second.get()));
            }
            // The KEEP form leaves the object but keeps the value just read, which is the result
            // of the expression.
            emit2(Opcode::END_OBJECT_KEEP, class_id);
            return;
        }
        script_error("%sunknown operation for \"%s\" array\n", member_prefix, name.get());
    }
    if (*s == '.') {
        String method, args;
        const char *rest = s + 1 + Parser::readName(s + 1, method);
        rest += Parser::readBlock(rest, args, '(', ')');
        Parser::expectSymbol(rest, 0);
        emit2(Opcode::SET_OBJECT, class_id);
        parse_user_array_function(array, method.get(), args.get(), scope);
        // mode is itself the closing opcode: it leaves the object and either keeps the method's
        // result for an expression or drops it for a statement.
        emit2(mode, class_id);
        return;
    }
    // The second test keeps "==" from being taken for an assignment.
    if (!keep && *s == '=' && s[1] != '=') {
        emit2(Opcode::SET_OBJECT, class_id);
        parse_expression_array(s + 1, scope);
        // The store comes before END_OBJECT, because after it the array id would no longer name
        // this object's array.
        emit2(Opcode::POP_AID, array);
        emit2(Opcode::END_OBJECT, class_id);
        return;
    }
    script_error("%sarrays can't be used in expressions\n", member_prefix);
}

void Interpreter::parse_member_function(int class_id, int mode, const String &name, const char *s,
                                        NameSpace *scope) {
    String args;
    if (*s != '(') {
        script_error("%sunknown operation for \"%s\" function\n", member_prefix, name.get());
    }
    Parser::expectSymbol(s + Parser::readBlock(s, args, '(', ')'), 0);
    NameSpace *owner = getUserClass(class_id)->getScope();
    // The number of arguments written in the call selects the overload, and it also appears in the
    // error message.
    int count = givenItems(args.get());
    int id = owner->lookup({NameSpace::FUNCTIONS, name.get(), count, true, false, nullptr}, 0);
    // The lookup can answer with a function from a scope that belongs to no class. Such a function
    // isn't a member, so it is refused like a missing one.
    if (id == -1 || scopes[id & 0xffff]->getParentClass() == -1) {
        script_error("%sunknown \"%s\" class function \"%s\" with %d arguments\n", member_prefix,
                     getUserClassName(class_id).get(), name.get(), count);
    }
    check_member_access(scopes[id & 0xffff], class_id, name.get(),
                        "Interpreter::parse_user_class(): \"%s\" class member is not accessible "
                        "from this scope\n",
                        scope);
    parse_function_begin(id, args.get(), scope);
    // Passes the declared number of parameters, not the number written. For f(a, b = 2) called as
    // f(1), count is 1 but the opcode gets 2.
    emit4(Opcode::CALLUCFV, class_id, id, scopes[id & 0xffff]->getFunction(id >> 16).getNumArgs());
    parse_function_end(id, args.get(), scope);
    emit2(mode, class_id);
}

// The member text of an object of the given type that is on the stack.
void Interpreter::emit_object_member(int type, int class_id, int mode, const char *text,
                                     NameSpace *scope) {
    // The type must be one that isObjectType accepts, as everything but USER_CLASS is treated as a
    // bound class here.
    if (type == Variable::USER_CLASS) {
        parse_user_class(class_id, mode, text, scope);
    } else {
        // Bound calls don't use the object-closing opcodes, so mode is translated into the call
        // opcode that keeps or drops the result. The -1 says that the object is on the stack.
        emit_extern_call(class_id, text, -1,
                         mode == Opcode::END_OBJECT_KEEP ? Opcode::CALLECF : Opcode::CALLECF_DROP,
                         scope);
    }
}

// method(args) on a bound object in the variable, or, for variable -1, on the object on the
// stack, which waits in a hidden variable while the arguments are compiled.
void Interpreter::emit_extern_call(int extern_class, const char *text, int variable, int opcode,
                                   NameSpace *scope) {
    // Without this the object would lie beneath the arguments. Popping it here lets it be pushed
    // again after them.
    if (variable == -1) {
        variable = hidden_variable(scope);
        emit2(Opcode::POP_V, variable);
    }
    bool dynamic = false;
    int index = parse_extern_class_begin(extern_class, text, scope, dynamic);
    // Pushed after the arguments, so that the object is on top of the stack when the call opcode
    // runs.
    emit2(Opcode::PUSH_V, variable);
    parse_extern_class_end(extern_class, index, dynamic, opcode);
}

// The arguments of a method call on a bound object: answers the function index, or for
// call(name, ...) the dynamic call's count (dynamic set).
int Interpreter::parse_extern_class_begin(int extern_class, const char *text, NameSpace *scope,
                                          bool &dynamic) {
    String name, args;
    const char *s = text + Parser::readName(text, name);
    ExternClassBase *registry = getExternClass(extern_class);
    // The name is tested before the registry is asked, so "call" always means the dynamic call on
    // a bound object. On a script class a declared member of that name comes first.
    dynamic = name == "call";
    if (!dynamic && !registry->is_function(name.get())) {
        script_error("Interpreter::parse_extern_class_begin(): unknown \"%s\" class member \"%s\"\n",
                     getExternClassName(extern_class).get(), name.get());
    }
    // Bound objects offer only calls through this path, so a member name without '(' is an error.
    if (Parser::getSymbol(s) != '(') {
        Parser::expectSymbol(s, '(');
    }
    Parser::expectSymbol(s + Parser::readBlock(s, args, '(', ')'), 0);
    if (dynamic) {
        return parse_class_function_dynamic_begin(args.get(), scope);
    }
    int index = registry->get_function(name.get(), givenItems(args.get()));
    // Works from the bound function's own argument count and argument text as well as from the
    // items written in the call.
    parse_args(registry->get_function_num_args(index), args.get(),
               registry->get_function_args(index).get(), scope);
    return index;
}

// index has two meanings: the function's index in its registry, or, when dynamic is set, the
// argument count. Both values must come from the same parse_extern_class_begin call.
void Interpreter::parse_extern_class_end(int extern_class, int index, bool dynamic, int opcode) {
    if (!dynamic) {
        emit3(opcode, extern_class, index);
        return;
    }
    // The dynamic call has one opcode for both uses and leaves its result, so a statement needs
    // the extra POP.
    emit2(Opcode::CALLCFD, index);
    if (opcode == Opcode::CALLECF_DROP) {
        emit1(Opcode::POP);
    }
}

// new C(args): the constructor that takes the items (with its defaults), or none at all.
void Interpreter::parse_user_class_constructor(int class_id, const char *args, NameSpace *scope) {
    NameSpace *owner = getUserClass(class_id)->getScope();
    // A constructor is an ordinary function with a derived name: for a class named Foo it is
    // "__Foo__".
    String name = String("__") + owner->getName() + "__";
    int count = givenItems(args);
    // A class without a constructor can still be created, but only with an empty argument list.
    if (owner->findFunction(name.get(), NameSpace::ANY_COUNT, false) == -1) {
        if (count > 0) {
            script_error("Interpreter::parse_user_class_constructor(): too many arguments\n");
        }
        emit3(Opcode::NEW_UC, class_id, 0);
        return;
    }
    int id = owner->getFunctionID(name.get(), count);
    check_member_access(scopes[id & 0xffff], class_id, name.get(),
                        "parse_user_class_constructor(): \"%s\" constructor is not accessible "
                        "from this scope\n",
                        scope);
    parse_function_begin(id, args, scope);
    // The class is given with the constructor's declared parameter count, which can be higher than
    // the number of items written when defaults apply.
    emit3(Opcode::NEW_UC, class_id, scopes[id & 0xffff]->getFunction(id >> 16).getNumArgs());
    parse_function_end(id, args, scope);
}

void Interpreter::parse_extern_class_constructor(int extern_class, const char *args,
                                                 NameSpace *scope) {
    ExternClassBase *registry = getExternClass(extern_class);
    // The constructor is chosen by the number of items alone; their types play no part in the
    // choice here.
    int index = registry->get_constructor(givenItems(args));
    parse_args(registry->get_constructor_num_args(index), args,
               registry->get_constructor_args(index).get(), scope);
    emit3(Opcode::NEW_EC, extern_class, index);
}

// Type(e).member ...; (a cast statement); p is at the '('.
int Interpreter::parse_cast_statement(const String &type, const char *p, NameSpace *scope) {
    // A script class is preferred when a bound class has the same name.
    bool user = scope->isClass(type.get()) != 0;
    if (!user && !has_extern_class(type.get())) {
        script_error("Interpreter::parse(): unknown token '%s'\n", type.get());
    }
    String value, rest;
    int size = Parser::readBlock(p, value, '(', ')');
    // A cast that isn't followed by a member is no statement, so the '.' is required.
    size += Parser::expectSymbol(p + size, '.');
    size += Parser::readArea(p + size, rest);
    // The area read may already include the ';'. If so it is cut from rest, and size stays as it
    // is because it has counted that character; otherwise the ';' is read and counted here.
    if (rest.size() == 0 || rest[rest.size() - 1] != ';') {
        size += Parser::expectSymbol(p + size, ';');
    } else {
        rest.resize(rest.size() - 1);
    }
    // Leaves the cast value on the stack as the object that the member code below works on.
    parse_expression(value.get(), scope);
    if (user) {
        parse_user_class(scope->getClassID(type.get()), Opcode::END_OBJECT_DROP,
                         trimmedText(rest.get()).get(), scope);
    } else {
        emit_extern_call(getExternClassID(type.get()), trimmedText(rest.get()).get(), -1,
                         Opcode::CALLECF_DROP, scope);
    }
    return size;
}

// this.m ...; on a member variable of the class, or this.a = array expression.
int Interpreter::parse_this_statement(const char *p, NameSpace *scope) {
    // The class comes from the scope being compiled, so "this" outside a class gives null and an
    // error.
    UserClass *c = getUserClass(scope->getParentClass());
    if (c == nullptr) {
        script_error("Interpreter::parse(): can't apply \"this\" statement\n");
    }
    String rest, name;
    int size = Parser::readArea(p, rest);
    if (rest.size() > 0 && rest[rest.size() - 1] == ';') {
        rest.resize(rest.size() - 1);
    } else {
        size += Parser::expectSymbol(p + size, ';');
    }
    // s points into rest from here on, so rest must not be changed any more.
    const char *s = rest.get() + Parser::expectSymbol(rest.get(), '.');
    s += Parser::readName(s, name);
    s += Parser::skipSpaces(s);
    for (UserClass *part = c; part != nullptr; part = part->getBase()) {
        NameSpace *owner = part->getScope();
        int variable = NameSpace::findTable(owner->variables, name.get());
        int array = NameSpace::findTable(owner->arrays, name.get());
        if (variable != -1) {
            owner->variables[variable].used = 1;
            // No SET_OBJECT is needed, since code of the class already runs with its object
            // entered. There is no access check either: this code belongs to c, and a derived
            // class may reach the private members of its bases.
            parse_variable((variable << 16) | owner->getID(), s, scope);
            return size;
        }
        // Only assignment of the whole array is taken here. With other text after the name the
        // search goes on through the bases and ends in the error.
        if (array != -1 && *s == '=' && s[1] != '=') {
            owner->arrays[array].used = 1;
            parse_expression_array(s + 1, scope);
            emit2(Opcode::POP_AID, (array << 16) | owner->getID());
            return size;
        }
    }
    script_error("Interpreter::parse(): unknown \"%s\" class member \"%s\"\n",
                 getUserClassName(c->getID()).get(), name.get());
}
