// The statement compiler: blocks, the dispatch of one statement on its first name, and the
// keyword statements that compile to a few instructions. Statements are compiled in place in the
// program text, so the position of each one names its line in error messages.

#include "script/Interpreter.h"

#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ScriptError.h"

#include <cstring>

namespace {

const char *const brace_error =
    "Interpreter::parse(): some errors with count of '{' and '}' symbols\n";

// A label is a plain name (no "::") followed by one ':'.
bool isLabel(const String &name) {
    int size = name.size();
    if (size < 2 || name[size - 1] != ':' || String::isdigit(name[0])) {
        return false;
    }
    for (int i = 0; i < size - 1; i++) {
        char c = name[i];
        if (!String::isalpha(c) && !String::isdigit(c) && c != '_') {
            return false;
        }
    }
    return name != "public:" && name != "private:" && name != "default:";
}

// The words the pre-pass acts on. It reads every name of a block twice and most names are
// none of them, which their first letter tells without comparing the texts.
enum PrototypeWord { OTHER_WORD, NAMESPACE_WORD, USING_WORD, CLASS_WORD, ACCESS_WORD };

bool isWord(const char *name, int size, const char *word) {
    return static_cast<int>(std::strlen(word)) == size && std::memcmp(name, word, size) == 0;
}

PrototypeWord prototypeWord(const char *name, int size) {
    switch (name[0]) {
    case 'n':
        return isWord(name, size, "namespace") ? NAMESPACE_WORD : OTHER_WORD;
    case 'u':
        return isWord(name, size, "using") ? USING_WORD : OTHER_WORD;
    case 'c':
        return isWord(name, size, "class") ? CLASS_WORD : OTHER_WORD;
    case 'p':
        return isWord(name, size, "public:") || isWord(name, size, "private:") ? ACCESS_WORD
                                                                               : OTHER_WORD;
    default:
        return OTHER_WORD;
    }
}

bool isPrototypeNameStart(char c) {
    return String::isalpha(c) || c == '_' || c == ':' || c == '~';
}

// The bytes of the name at s, as Parser::readName reads them.
int prototypeNameSize(const char *s) {
    int size = 0;
    while (isPrototypeNameStart(s[size]) || String::isdigit(s[size])) {
        size++;
    }
    return size;
}

// Most names of a block are a plain word without a name after it, on which neither pass acts
// (a prototype is a type word before a name): the pre-pass passes over them without a note.
// Names in a class body are all noted, as one of them may be the class's constructor.
bool isPassiveName(const char *s, int size, const NameSpace *scope) {
    if (scope->class_id != -1 || prototypeWord(s, size) != OTHER_WORD) {
        return false;
    }
    char after = s[size + Parser::skipSpaces(s + size)];
    return !String::isalpha(after) && after != '_';
}

} // namespace

int Interpreter::emit1(int a) {
    code.append(a);
    return code.size() - 1;
}

int Interpreter::emit2(int a, int b) {
    emit1(a);
    return emit1(b);
}

int Interpreter::emit3(int a, int b, int c) {
    emit2(a, b);
    return emit1(c);
}

int Interpreter::emit4(int a, int b, int c, int d) {
    emit3(a, b, c);
    return emit1(d);
}

int Interpreter::emit5(int a, int b, int c, int d, int e) {
    emit4(a, b, c, d);
    return emit1(e);
}

void Interpreter::patch(int position) {
    code[position] = code.size();
}

// Statements cut out of the text into a copy keep the position of the statement around them.
void Interpreter::set_position(const char *text) {
    if (program_text != nullptr && text >= program_text && text < program_text + program_size) {
        position = static_cast<int>(text - program_text);
    }
}

int Interpreter::hidden_variable(NameSpace *scope) {
    return scope->addVariable(Variable::INT, -1, nullptr);
}

// The statements of a block up to its closing '}' (consumed) or the end of the text.
int Interpreter::parse(const char *text, NameSpace *scope) {
    parse_prototype(text, scope);
    int entry_depth = depth;
    const char *s = text;
    while (true) {
        s += Parser::skipSpaces(s);
        if (*s == '\0') {
            break;
        }
        if (*s == '}') {
            set_position(s);
            if (--depth < 0) {
                script_error(brace_error);
            }
            return static_cast<int>(s + 1 - text);
        }
        s += parse_statement(s, scope);
    }
    if (depth != entry_depth) {
        script_error(brace_error);
    }
    return static_cast<int>(s - text);
}

// One statement, a block included; answers the characters consumed.
int Interpreter::parse_statement(const char *text, NameSpace *scope) {
    Nesting level(this);
    const char *s = text + Parser::skipSpaces(text);
    set_position(s);
    if (*s == ';') {
        return static_cast<int>(s + 1 - text);
    }
    if (*s == '{') {
        depth++;
        s++;
        return static_cast<int>(s + parse(s, new NameSpace(scope)) - text);
    }
    if (*s == '}' || *s == '\0') {
        script_error(brace_error);
    }
    StringStack<64> name;
    s += Parser::readName(s, name);
    while (*s == '.' && has_extern_library(name.get())) {
        StringStack<64> next;
        s += 1 + Parser::readName(s + 1, next);
        name += ".";
        name += next;
    }
    const char *p = s + Parser::skipSpaces(s);
    return static_cast<int>(p + parse_named(name, p, scope) - text);
}

// A body of a control statement: one statement or block in a new child scope.
int Interpreter::parse_child(const char *text, NameSpace *scope, bool loop) {
    NameSpace *child = new NameSpace(scope);
    child->loop = loop;
    return parse_statement(text, child);
}

// The dispatch on the statement's first name; p follows the name. Answers what it consumed of p.
int Interpreter::parse_named(const String &name, const char *p, NameSpace *scope) {
    String rest;
    if (isLabel(name)) {
        String label;
        label.copy(name.get(), name.size() - 1);
        if (labels.contains(label)) {
            script_error("Interpreter::parse(): label \"%s\" is already defined\n", label.get());
        }
        labels.append(label)->data = code.size();
        return 0;
    }
    int special = parse_special_function(name, p, scope);
    if (special >= 0) {
        return special;
    }
    if (is_type_word(name.get(), scope)) {
        return parse_type_statement(name, p, scope);
    }
    int variable = scope->findVariable(name.get());
    if (variable != -1) {
        int size = Parser::readArea(p, rest);
        rest.resize(rest.size() - (rest.size() > 0 && rest[rest.size() - 1] == ';'));
        parse_variable(variable, rest.get(), scope);
        return size;
    }
    if (has_extern_variable(name.get())) {
        script_error("Interpreter::parse(): extern variables is readonly\n");
    }
    if (scope->isArray(name.get())) {
        int size = Parser::readArea(p, rest);
        rest.resize(rest.size() - (rest.size() > 0 && rest[rest.size() - 1] == ';'));
        parse_array_statement(scope->getArrayID(name.get()), rest.get(), scope);
        return size;
    }
    if (*p == '(' && (scope->isFunction(name.get()) || has_extern_function(name.get()))) {
        int size = Parser::readBlock(p, rest, '(', ')');
        size += Parser::expectSymbol(p + size, ';');
        if (scope->isFunction(name.get())) {
            parse_function(name.get(), Opcode::CALLEF, rest.get(), scope);
            emit1(Opcode::POP);
        } else {
            parse_function(name.get(), Opcode::CALLEF_DROP, rest.get(), scope);
        }
        return size;
    }
    return parse_keyword(name, p, scope);
}

// Statements that begin with a keyword.
int Interpreter::parse_keyword(const String &name, const char *p, NameSpace *scope) {
    String rest;
    if (name == "class") {
        return parse_class_statement(p, scope);
    }
    if (name == "this") {
        return parse_this_statement(p, scope);
    }
    if (name == "public:" || name == "private:") {
        if (scope->getParentClass() == -1) {
            script_error("Interpreter::parse(): can't apply \"%s\" statement\n", name.get());
        }
        scope->access = name == "private:";
        return 0;
    }
    if (name == "namespace") {
        String space;
        int size = Parser::readName(p, space);
        NameSpace *child = scope->findNameSpace(space.get());
        if (child == nullptr) {
            script_error("Interpreter::parse(): can't get \"%s\" namespace\n", space.get());
        }
        size += Parser::expectSymbol(p + size, '{');
        depth++;
        return size + parse(p + size, child);
    }
    if (name == "using") {
        String space;
        int size = Parser::readName(p, space);
        return size + Parser::expectSymbol(p + size, ';');
    }
    if (name == "enum") {
        int size = Parser::readBlock(p, rest, '{', '}');
        size += Parser::expectSymbol(p + size, ';');
        parse_enum(rest.get(), scope);
        return size;
    }
    if (name == "if") {
        return parse_if(p, new NameSpace(scope));
    }
    if (name == "forloop") {
        return parse_forloop(p, new NameSpace(scope));
    }
    if (name == "foreach" || name == "foreachkey") {
        return parse_for_each(p, name == "foreachkey", new NameSpace(scope));
    }
    if (name == "for") {
        return parse_for(p, new NameSpace(scope));
    }
    if (name == "while") {
        return parse_while(p, new NameSpace(scope));
    }
    if (name == "do") {
        return parse_do(p, new NameSpace(scope));
    }
    if (name == "switch") {
        return parse_switch(p, new NameSpace(scope));
    }
    if (name == "case") {
        return parse_case(p, scope);
    }
    return parse_jump_keyword(name, p, scope);
}

// Statements up to their ';' that end in a jump, a call or a single instruction.
int Interpreter::parse_jump_keyword(const String &name, const char *p, NameSpace *scope) {
    String rest;
    int size = Parser::readArea(p, rest);
    bool ended = rest.size() > 0 && rest[rest.size() - 1] == ';';
    rest.resize(rest.size() - ended);
    if (name == "break" || name == "continue") {
        Parser::expectSymbol(rest.get(), 0);
        NameSpace *target = nullptr;
        if (name == "break") {
            target = scope->isLoopInnermost() ? scope->getLoop() : scope->getSwitch();
            if (target == nullptr) {
                script_error("Interpreter::parse(): break statement not within loop or switch\n");
            }
            target->breaks.append(emit2(Opcode::JMP, 0));
        } else {
            target = scope->getLoop();
            if (target == nullptr) {
                script_error("Interpreter::parse(): continue statement not within loop\n");
            }
            target->continues.append(emit2(Opcode::JMP, 0));
        }
        return size;
    }
    if (name == "default:") {
        NameSpace *target = scope->getSwitch();
        if (target == nullptr) {
            script_error("Interpreter::parse(): default statement not within switch\n");
        }
        target->default_case = code.size();
        return 0;
    }
    if (!ended) {
        Parser::expectSymbol(p + size, ';');
    }
    if (name == "new") {
        parse_expression(("new " + rest).get(), scope);
        emit1(Opcode::POP);
    } else if (name == "delete") {
        parse_expression(rest.get(), scope);
        emit1(Opcode::CALLCD);
    } else if (name == "goto") {
        parse_goto(rest.get(), scope);
    } else if (name == "call" || name == "thread") {
        String args;
        Parser::expectSymbol(rest.get() + Parser::readBlock(rest.get(), args, '(', ')'), 0);
        parse_function_dynamic(name == "call" ? Opcode::CALLFD : Opcode::CALLFT, args.get(), scope);
        emit1(Opcode::POP);
    } else if (name == "yield") {
        parse_function_yield(rest.get(), scope);
    } else if (name == "wait") {
        parse_return(Opcode::WAIT, rest.get(), scope);
    } else if (name == "return") {
        parse_return(Opcode::RET, rest.get(), scope);
    } else if (name == "breakpoint") {
        Parser::expectSymbol(rest.get(), 0);
        emit2(Opcode::BREAKPOINT, scope->getID());
    } else {
        script_error("Interpreter::parse(): unknown token \"%s\"\n", name.get());
    }
    return size;
}

// return and wait: the value (int 0 when there is none), then the instruction.
void Interpreter::parse_return(int opcode, const char *text, NameSpace *scope) {
    if (Parser::getSymbol(text) == '\0') {
        emit2(Opcode::PUSH_C, scope->addConstant(Variable()));
    } else {
        parse_expression(text, scope);
    }
    if (opcode == Opcode::RET) {
        emit_reference_results(scope);
    }
    emit1(opcode);
}

// The operand of goto: a label by name, or an expression naming one at run time.
void Interpreter::parse_goto(const char *text, NameSpace *scope) {
    const char *s = text + Parser::skipSpaces(text);
    if (String::isalpha(*s) || *s == '_') {
        String name;
        int size = Parser::readName(s, name);
        if (Parser::getSymbol(s + size) == '\0' && !scope->isVariable(name.get())) {
            gotos.append(emit2(Opcode::JMP, 0))->data = name;
            return;
        }
    }
    parse_expression(text, scope);
    emit1(Opcode::GOTOD);
}

// The pre-pass over one block: pass 0 declares the name spaces, pass 1 the function
// prototypes and the usings, so that statements may use what the block declares later. Pass 0
// walks the text and notes where each name starts; pass 1 visits those names alone.
void Interpreter::parse_prototype(const char *text, NameSpace *scope) {
    prototype_names.clear();
    declare_names(text, scope);
    declare_prototypes(0, true);
}

// Pass 0 over one block, up to its '}': the bodies of namespaces and classes are walked in
// their own scopes, other blocks and quoted parts are passed over whole.
void Interpreter::declare_names(const char *text, NameSpace *scope) {
    const char *s = text;
    // The access labels of a class body apply to the prototypes declared after them.
    unsigned char access = scope->access;
    while (*s != '\0' && *s != '}') {
        char c = *s;
        if (c == '(' || c == '{') {
            s += Parser::skipBlock(s, c, c == '(' ? ')' : '}');
        } else if (c == '"' || c == '\'') {
            s += Parser::skipBlock(s, c, c);
        } else if (isPrototypeNameStart(c)) {
            int size = prototypeNameSize(s);
            if (isPassiveName(s, size, scope)) {
                s += size;
                continue;
            }
            int index = prototype_names.size();
            prototype_names.append({s, scope, -1});
            s += parse_prototype_name(0, index, s, scope);
        } else {
            s++;
        }
    }
    prototype_names.append({nullptr, scope, -1});
    scope->access = access;
}

// The body of the name at index, whose '{' follows p: walked by pass 0 in space. Answers what
// the name consumed from s, the body included. Bodies nest as deep as statements may.
int Interpreter::declare_block(int index, const char *s, const char *p, NameSpace *space) {
    Nesting level(this);
    const char *block = p + Parser::skipSpaces(p);
    declare_names(block + 1, space);
    int size = static_cast<int>(block - s) + Parser::skipBlock(block, '{', '}');
    prototype_names[index].size = size;
    return size;
}

// Pass 1 over the names of one block from index to the block's end entry; answers the index
// past that entry. As in a walk of the text, a name that the prototype before it consumed is
// no name of its own, and neither are the names of a body consumed that way.
int Interpreter::declare_prototypes(int index, bool live) {
    NameSpace *scope = prototype_names[index].scope;
    unsigned char access = scope->access;
    const char *consumed = nullptr;
    while (prototype_names[index].text != nullptr) {
        PrototypeName name = prototype_names[index];
        bool visit = live && name.text >= consumed;
        if (visit) {
            consumed = name.text + parse_prototype_name(1, index, name.text, scope);
        }
        index = name.size != -1 ? declare_prototypes(index + 1, visit) : index + 1;
    }
    if (live) {
        scope->access = access;
    }
    return index + 1;
}

// One name of the pre-pass, the name at index of the pre-pass's list; answers what it
// consumed.
int Interpreter::parse_prototype_name(int pass, int index, const char *s, NameSpace *scope) {
    // Every name of a block passes here twice: short names stay off the heap.
    StringStack<64> name, next;
    String args;
    int size = Parser::readName(s, name);
    PrototypeWord word = prototypeWord(name.get(), name.size());
    if (word == NAMESPACE_WORD) {
        size += Parser::readName(s + size, next);
        if (Parser::getSymbol(s + size) != '{') {
            return size;
        }
        if (pass == 1) {
            return prototype_names[index].size;
        }
        NameSpace *space = scope;
        for (const char *part = next.get(); *part != '\0';) {
            const char *end = std::strstr(part, "::");
            String component;
            component.copy(part, end != nullptr ? int(end - part) : int(std::strlen(part)));
            if (component.size() == 0) {
                script_error("Interpreter::parse_prototype(): bad namespace name \"%s\"\n",
                             next.get());
            }
            NameSpace *child = space->findNameSpace(component.get());
            space = child != nullptr ? child : new NameSpace(space, component.get());
            part = end != nullptr ? end + 2 : part + std::strlen(part);
        }
        return declare_block(index, s, s + size, space);
    }
    if (word == USING_WORD) {
        size += Parser::readName(s + size, next);
        if (pass == 1) {
            NameSpace *found = nullptr;
            for (NameSpace *outer = scope->getParent(); outer != nullptr && found == nullptr;
                 outer = outer->getParent()) {
                found = outer->findNameSpace(next.get());
            }
            found = found != nullptr ? found : scope->findNameSpace(next.get());
            if (found == nullptr) {
                script_error("Interpreter::parse_prototype(): can't find \"%s\" namespace\n",
                             next.get());
            }
            scope->addUsing(found);
        }
        return size;
    }
    if (word == CLASS_WORD) {
        set_position(s);
        NameSpace *body = nullptr;
        size += parse_class_prototype(s + size, scope, body);
        if (body == nullptr) {
            return size;
        }
        return pass == 0 ? declare_block(index, s, s + size, body) : prototype_names[index].size;
    }
    if (word == ACCESS_WORD && scope->class_id != -1) {
        scope->access = name == "private:";
        return size;
    }
    if (pass == 1 && scope->class_id != -1 && name == scope->name &&
        Parser::getSymbol(s + size) == '(') {
        size += Parser::readBlock(s + size, args, '(', ')');
        set_position(s);
        parse_function_prototype(("__" + name + "__").get(), args.get(), nullptr, scope);
        return size;
    }
    // A prototype is a type word before a name: the scopes are asked only when a name follows.
    const char *p = s + size + Parser::skipSpaces(s + size);
    if (pass != 1 || (!String::isalpha(*p) && *p != '_') || !is_type_word(name.get(), scope)) {
        return size;
    }
    int name_size = Parser::readName(p, next);
    if (std::strstr(next.get(), "::") != nullptr || next == "operator" ||
        Parser::getSymbol(p + name_size) != '(') {
        return static_cast<int>(p + name_size - s);
    }
    int args_size = Parser::readBlock(p + name_size, args, '(', ')');
    set_position(s);
    parse_function_prototype(next.get(), args.get(), nullptr, scope);
    return static_cast<int>(p + name_size + args_size - s);
}
