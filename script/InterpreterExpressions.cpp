// Expressions: pieces of script text compiled at run time into the program's code, scopes and
// constants, and run on demand for one value. A braced block gets a scope of its own, whose
// variables and functions the engine and the Expression class reach by name.

#include "script/Interpreter.h"
#include "script/Optimizer.h"

#include "corelib/Log.h"
#include "script/Machine.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"

#include <memory>

namespace {

// What an expression's compile must not change for the program around it: the preprocessor's
// defines and pragmas (an expression may set its own) and the labels (those of an expression
// end with its compile). Put back when the compile ends, on every path.
class ProgramSettings {
public:
    ProgramSettings(Parser &parser, Map<String, int> &labels) : parser(parser), labels(labels) {
        saved_parser.copySettings(parser);
        for (auto it = labels.begin(); it != labels.end(); ++it) {
            saved_labels.append(Label{it->key, it->data});
        }
    }
    ~ProgramSettings() {
        labels.clear();
        for (const Label &label : saved_labels) {
            labels.append(label.name)->data = label.position;
        }
        parser.copySettings(saved_parser);
        parser.clearFiles();
    }
    ProgramSettings(const ProgramSettings &) = delete;
    ProgramSettings &operator=(const ProgramSettings &) = delete;

private:
    Parser &parser;
    Map<String, int> &labels;
    struct Label {
        String name;
        int position;
    };
    Parser saved_parser;
    Vector<Label> saved_labels;
};

// Cuts a scope off from its parent for the duration of a lookup, so that the lookup sees that
// scope alone; the link is put back on every path.
class DetachedScope {
public:
    explicit DetachedScope(NameSpace *&parent) : parent(parent), saved(parent) {
        parent = nullptr;
    }
    ~DetachedScope() { parent = saved; }
    DetachedScope(const DetachedScope &) = delete;
    DetachedScope &operator=(const DetachedScope &) = delete;

private:
    NameSpace *&parent;
    NameSpace *saved;
};

bool isBlock(const char *text) {
    return text[Parser::skipSpaces(text)] == '{';
}

} // namespace

int Interpreter::addExpression(const char *source) {
    ProgramSettings settings(parser, labels);
    try {
        Entry entry(this);
        try {
            return compile_expression(source);
        } catch (const char *message) {
            Log::error("%s", message);
            // The jumps of a failed compile point into code that never runs; left pending they
            // would be patched into the next compile.
            gotos.clear();
            depth = 0;
            position = -1;
        }
    } catch (const char *message) {
        Log::error("%s", message);
    }
    return -1;
}

// The compile itself, inside the entry of addExpression; raises script errors.
int Interpreter::compile_expression(const char *source) {
    functions_serial++;
    int first_scope = scopes.size();
    int begin = code.size();
    depth = 0;
    position = -1;
    std::unique_ptr<char[]> text(source != nullptr ? parser.preprocessor(source, "memory")
                                                   : nullptr);
    if (text == nullptr) {
        script_error("Interpreter::addExpression(): can't parse expression\n");
    }
    if (global == nullptr) {
        global = new NameSpace(nullptr);
    }
    int scope = -1;
    if (isBlock(text.get())) {
        scope = scopes.size(); // the id the block's scope receives
        parse(text.get(), global);
        emit2(Opcode::PUSH_C, global->addConstant(intValue(0)));
    } else {
        parse_expression(text.get(), global);
    }
    emit1(Opcode::RET);
    depth = 0;
    position = -1;
    text.reset();
    for (auto it = gotos.begin(); it != gotos.end(); ++it) {
        auto *label = labels.find(it->data);
        if (label == nullptr) {
            script_error("Interpreter::addExpression(): can't find \"%s\" label\n",
                         it->data.get());
        }
        code[it->key] = label->data;
    }
    gotos.clear();
    for (int i = first_scope; i < scopes.size(); i++) {
        scopes[i]->check();
    }
    if (!parser.isPragma("no_optimize")) {
        Optimizer(this).optimize(begin);
    }
    expressions.append(ExpressionRecord{0, begin, code.size(), scope});
    return expressions.size() - 1;
}

void Interpreter::removeExpression(int id) {
    if (id < 0 || id >= expressions.size()) {
        Log::error("Interpreter::removeExpression(): bad expression id %d\n", id);
        return;
    }
    if (expressions[id].removed) {
        Log::error("Interpreter::removeExpression(): expression is already removed\n");
        return;
    }
    expressions[id].removed = 1;
    function_cache.clear();
    functions_serial++;
}

// With enter 0 the caller already runs inside this interpreter (a script's Expression object):
// the expression runs under a call record of its own, so that its errors and a wait inside it
// stay its own, and the current interpreter does not change.
const Variable &Interpreter::runExpression(Variable &ret, int id, int enter) {
    Variable result;
    auto body = [&] {
        const ExpressionRecord &record = expression_record("runExpression", id);
        if (record.removed) {
            script_error("Interpreter::runExpression(): expression is removed\n");
        }
        int stack_depth = stack.getDepth();
        int object_depth = objects.getDepth();
        NameSpace *block = record.scope != -1 ? scopes[record.scope] : nullptr;
        machine->run(record.begin, -1, Machine::ENTRY, block);
        if (calls.top().wait) {
            waits.append(SuspendedFrame());
        }
        if (stack.getDepth() != stack_depth + 1 || objects.getDepth() != object_depth) {
            script_error("Interpreter::runExpression(): bad expression %d\n", id);
        }
        result.swap(stack.pop());
    };
    if (enter) {
        entry_point(body);
    } else {
        run_nested(body);
    }
    ret.swap(result);
    return ret;
}

template <class Body>
void Interpreter::run_nested(Body body) {
    try {
        calls.push(CallRecord{nullptr, -1, 0, stack.getDepth(), VariableHooks::current()});
        try {
            body();
        } catch (const char *text) {
            report_error(text);
        }
        calls.pop();
    } catch (const char *text) {
        Log::error("%s", text);
    }
}

void Interpreter::setExpressionName(int id, const char *name) {
    NameSpace *scope = expression_scope("setExpressionName", id);
    if (scope == nullptr) {
        script_error("Interpreter::setExpressionName(): expression has no scope\n");
    }
    scope->name = name != nullptr ? name : "";
}

const char *Interpreter::getExpressionName(int id) {
    NameSpace *scope = expression_scope("getExpressionName", id);
    return scope != nullptr ? scope->getName() : "";
}

int Interpreter::isExpressionVariable(int id, const char *name) {
    NameSpace *scope = expression_scope("isExpressionVariable", id);
    return find_expression_variable(scope, name) != nullptr;
}

void Interpreter::setExpressionVariable(int id, const char *name, const Variable &value) {
    NameSpace *scope = expression_scope("setExpressionVariable", id);
    Entry entry(this);
    if (Variable *variable = find_expression_variable(scope, name)) {
        *variable = value;
    } else {
        Log::error("Interpreter::setExpressionVariable(): unknown variable \"%s\"\n", name);
    }
}

Variable Interpreter::getExpressionVariable(int id, const char *name) {
    NameSpace *scope = expression_scope("getExpressionVariable", id);
    Entry entry(this);
    if (Variable *variable = find_expression_variable(scope, name)) {
        return *variable;
    }
    Log::error("Interpreter::getExpressionVariable(): unknown variable \"%s\"\n", name);
    return intValue(0);
}

int Interpreter::isExpressionFunction(int id, const char *name, int num_args) {
    NameSpace *scope = expression_scope("isExpressionFunction", id);
    if (scope == nullptr) {
        return 0;
    }
    DetachedScope detached(scope->parent);
    return scope->isFunction(name, num_args);
}

int Interpreter::getExpressionFunction(int id, const char *name, int num_args) {
    NameSpace *scope = expression_scope("getExpressionFunction", id);
    if (scope != nullptr) {
        DetachedScope detached(scope->parent);
        if (scope->isFunction(name, num_args)) {
            return scope->getFunctionID(name, num_args) + 1;
        }
    }
    script_error("Interpreter::getExpressionFunction(): can't find \"%s\" function with %d "
                 "arguments\n",
                 name, num_args);
}

const Interpreter::ExpressionRecord &Interpreter::expression_record(const char *caller,
                                                                    int id) const {
    if (id < 0 || id >= expressions.size()) {
        script_error("Interpreter::%s(): bad expression id %d\n", caller, id);
    }
    return expressions[id];
}

// The scope of a live expression; null for a plain expression, which has none, so its lookups
// find nothing.
NameSpace *Interpreter::expression_scope(const char *caller, int id) const {
    const ExpressionRecord &record = expression_record(caller, id);
    if (record.removed) {
        script_error("Interpreter::%s(): expression is removed\n", caller);
    }
    if (record.scope < 0 || record.scope >= scopes.size()) {
        return nullptr;
    }
    return scopes[record.scope];
}

Variable *Interpreter::find_expression_variable(NameSpace *scope, const char *name) {
    if (scope == nullptr) {
        return nullptr;
    }
    DetachedScope detached(scope->parent);
    if (!scope->isVariable(name)) {
        return nullptr;
    }
    int variable = scope->getVariableID(name);
    return &scope_values[variable & 0xffff][variable >> 16];
}
