#include "script/library/Expression.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Stream.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

#include <cstring>

namespace {

// The non-empty pieces between commas, each exactly as written.
void splitNames(const char *text, Vector<String> &names) {
    while (text != nullptr && *text != '\0') {
        const char *comma = std::strchr(text, ',');
        int size = comma != nullptr ? int(comma - text) : int(std::strlen(text));
        if (size > 0) {
            names.append(String());
            names.last()->copy(text, size);
        }
        text = comma != nullptr ? comma + 1 : nullptr;
    }
}

} // namespace

Expression::Expression() : interpreter(Interpreter::get()) {}

// The names are split before the source is compiled: they may point into the value stack of
// the running call, which the compile leaves alone, but nothing later needs to rely on that.
Expression::Expression(const char *source, const char *names) : interpreter(Interpreter::get()) {
    splitNames(names, this->names);
    if (interpreter != nullptr) {
        id = interpreter->addExpression(source);
    }
}

Expression::~Expression() {
    DestroyListeners::notify(this);
    if (id != -1 && interpreter != nullptr) {
        interpreter->removeExpression(id);
    }
}

int Expression::isCompiled() const {
    return id != -1;
}

Interpreter *Expression::compiled(const char *method) const {
    if (id == -1 || interpreter == nullptr) {
        script_error("Expression::%s(): bad expression\n", method);
    }
    return interpreter;
}

void Expression::setName(const char *name) {
    compiled("setName")->setExpressionName(id, name);
}

const char *Expression::getName() const {
    return compiled("getName")->getExpressionName(id);
}

Variable Expression::run(int count, const Variable *const *arguments) {
    auto method = String::format("run_%d", count);
    Interpreter *target = compiled(method.get());
    if (names.size() != count) {
        script_error("Expression::%s(): bad number of arguments\n", method.get());
    }
    for (int i = 0; i < count; i++) {
        target->setExpressionVariable(id, names[i].get(), *arguments[i]);
    }
    Variable ret;
    target->runExpression(ret, id, 0);
    return ret;
}

Variable Expression::run_0() {
    return run(0, nullptr);
}

Variable Expression::run_1(const Variable &a) {
    const Variable *arguments[] = {&a};
    return run(1, arguments);
}

Variable Expression::run_2(const Variable &a, const Variable &b) {
    const Variable *arguments[] = {&a, &b};
    return run(2, arguments);
}

Variable Expression::run_3(const Variable &a, const Variable &b, const Variable &c) {
    const Variable *arguments[] = {&a, &b, &c};
    return run(3, arguments);
}

Variable Expression::run_4(const Variable &a, const Variable &b, const Variable &c,
                           const Variable &d) {
    const Variable *arguments[] = {&a, &b, &c, &d};
    return run(4, arguments);
}

int Expression::isFunction(const char *name, int num_args) const {
    return compiled("isFunction")->isExpressionFunction(id, name, num_args);
}

int Expression::getFunction(const char *name, int num_args) const {
    return compiled("getFunction")->getExpressionFunction(id, name, num_args);
}

int Expression::isVariable(const char *name) const {
    return compiled("isVariable")->isExpressionVariable(id, name);
}

void Expression::setVariable(const char *name, const Variable &value) {
    compiled("setVariable")->setExpressionVariable(id, name, value);
}

Variable Expression::getVariable(const char *name) const {
    return compiled("getVariable")->getExpressionVariable(id, name);
}

int Expression::saveState(Stream *s) const {
    s->writeInt(id);
    s->writeInt(names.size());
    for (const String &name : names) {
        s->writeString(name.get());
    }
    return 1;
}

// Nothing is taken over from a stream that ends early: an object that fails to restore is
// deleted, and must not remove an expression it never held.
int Expression::restoreState(Stream *s) {
    int saved_id = -1;
    int count = 0;
    if (!s->readIntArray(&saved_id, 1) || !s->readIntArray(&count, 1) || count < 0) {
        return 0;
    }
    Vector<String> saved_names;
    try {
        for (int i = 0; i < count; i++) {
            saved_names.append(String(s->readString().get()));
        }
    } catch (const char *) {
        return 0;
    }
    id = saved_id;
    names = saved_names;
    return 1;
}
