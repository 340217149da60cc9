// Script arrays: construction, element access on the value stack and foreach steps.

#include "script/UserArray.h"

#include "script/ScriptError.h"

UserArray::UserArray(int element_type, int element_class)
    : element_type(static_cast<unsigned char>(element_type)), element_class(element_class) {}

Vector<Variable> &UserArray::getVector() {
    if (type != VECTOR) {
        script_error("UserArray::getVector(): is not a vector array\n");
    }
    return vector;
}

void UserArray::constructor(ValueStack &stack) {
    int size = stack.pop().getIntSafe();
    if (size == -1) {
        script_error("UserArray::constructor(): map arrays are not available yet\n");
    }
    if (size < -1) {
        script_error("UserArray::constructor(): bad array size %d\n", size);
    }
    type = VECTOR;
    position = 0;
    vector.resize(size);
    for (Variable &value : vector) {
        value.setType(element_type);
        value.setClassId(element_class);
    }
}

void UserArray::checkType(const char *caller) const {
    if (type != VECTOR) {
        script_error("UserArray::%s(): unknown array type\n", caller);
    }
}

Variable &UserArray::element(const Variable &key, const char *caller) {
    checkType(caller);
    int index = key.getIntSafe();
    if (index < 0 || index >= vector.size()) {
        script_error("UserArray::%s(): bad array index %d\n", caller, index);
    }
    return vector[index];
}

void UserArray::push(ValueStack &stack) {
    Variable &key = stack.top();
    key = element(key, "push");
}

void UserArray::push(const Variable &key, ValueStack &stack) {
    stack.push(element(key, "push"));
}

void UserArray::pop(ValueStack &stack) {
    Variable &key = stack.pop();
    Variable &target = element(key, "pop");
    target = stack.pop();
}

void UserArray::pop(const Variable &key, ValueStack &stack) {
    Variable &target = element(key, "pop");
    target = stack.pop();
}

void UserArray::pushElement(ValueStack &stack) {
    Variable &index = stack.pop();
    Variable &key = stack.top();
    Variable result;
    element(key, "pushElement").getElement(result, index);
    key.swap(result);
}

void UserArray::pushSwizzle(ValueStack &stack, int swizzle) {
    Variable &key = stack.top();
    Variable result;
    element(key, "pushSwizzle").getSwizzle(result, swizzle);
    key.swap(result);
}

void UserArray::popElement(ValueStack &stack) {
    Variable &index = stack.pop();
    Variable &key = stack.pop();
    Variable &value = stack.pop();
    element(key, "popElement").setElement(index, value);
}

void UserArray::popSwizzle(ValueStack &stack, int swizzle) {
    Variable &key = stack.pop();
    Variable &value = stack.pop();
    element(key, "popSwizzle").setSwizzle(swizzle, value);
}

int UserArray::forEachInit(Variable &variable) {
    checkType("forEachInit");
    position = 0;
    if (vector.size() == 0) {
        return 0;
    }
    variable = vector[0];
    return 1;
}

// The loop variable is written back first, so what the loop body did to it stays.
int UserArray::forEachStep(Variable &variable) {
    checkType("forEachStep");
    if (position < 0 || position >= vector.size()) {
        script_error("UserArray::forEachStep(): bad vector iterator\n");
    }
    vector[position] = variable;
    if (++position >= vector.size()) {
        return 0;
    }
    variable = vector[position];
    return 1;
}

int UserArray::forEachKeyInit(Variable &variable) {
    checkType("forEachKeyInit");
    position = 0;
    if (vector.size() == 0) {
        return 0;
    }
    variable.setInt(0);
    return 1;
}

int UserArray::forEachKeyStep(Variable &variable) {
    checkType("forEachKeyStep");
    if (position < 0 || position >= vector.size()) {
        script_error("UserArray::forEachKeyStep(): bad vector iterator\n");
    }
    if (++position >= vector.size()) {
        return 0;
    }
    variable.setInt(position);
    return 1;
}
