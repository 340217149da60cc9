/*
 * Runs script expressions in an interpreter of its own and converts their results to C++ types.
 * The constructor gives the script its variables and functions; update refreshes the time values,
 * and the node and material members are the context that the script functions answer from.
 * Expressions are added once and then run by id, and typed runs go through runExpression before a
 * helper converts the Variable. A result of an unsuitable type is logged and replaced by zero or,
 * for matrices, by the identity.
 */
#include "engine/EngineExpression.h"

#include "corelib/Log.h"
#include "engine/Engine.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "render/core/Material.h"
#include "engine/World.h"
#include "math/MathConstants.h"
#include "math/Quat.h"
#include "script/ExternFunction.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"

namespace {

// Decides which results may be read with the get...Safe conversions, which turn one number type
// into another. Vectors, matrices and the remaining types are left to the callers.
bool isNumber(const Variable &value) {
    int type = value.getType();
    return type == Variable::INT || type == Variable::LONG || type == Variable::FLOAT ||
           type == Variable::DOUBLE;
}

void badType(const char *function, const Variable &value) {
    Log::error("EngineExpression::%s(): bad expression type %s\n", function,
               Variable::getTypeName(value.getType()));
}

// A number result read as T; 0 for any other type.
template <class T>
T numberOr(const char *function, const Variable &value, T (Variable::*read)() const) {
    // read is the Variable getter of the wanted type, so T follows from the getter the caller
    // passes.
    if (isNumber(value))
        return (value.*read)();
    badType(function, value);
    return T(0);
}

// The vector conversions work in double precision, which holds every float and int exactly.
// Three components: a number in x, y and z (w 0), or a three-component vector.
bool toDVec3(const Variable &value, dvec3 &ret) {
    // A four-component vector is not cut down to three: it reaches the false below, and the
    // three-component runs then log an error and give zero.
    if (isNumber(value))
        ret = dvec3(value.getDoubleSafe());
    else if (value.getType() == Variable::VEC3)
        ret = dvec3(value.getVec3());
    else if (value.getType() == Variable::DVEC3)
        ret = value.getDVec3();
    else
        return false;
    return true;
}

// Four components: a number in all four, a three-component vector with w 1, or a
// four-component one.
bool toDVec4(const Variable &value, dvec4 &ret) {
    dvec3 v;
    // Numbers have to be tested before toDVec3, which accepts them as well: the number 2 must give
    // (2, 2, 2, 2), while the way through toDVec3 would give (2, 2, 2, 1).
    if (value.getType() == Variable::VEC4)
        ret = dvec4(value.getVec4());
    else if (value.getType() == Variable::DVEC4)
        ret = value.getDVec4();
    else if (isNumber(value))
        ret = dvec4(value.getDoubleSafe());
    else if (toDVec3(value, v))
        ret = dvec4(v, 1.0);
    else
        return false;
    return true;
}

// A vector result converted to V; zero for any other type.
template <class V, class Wide>
V vectorOr(const char *function, const Variable &value, bool (*convert)(const Variable &, Wide &),
           const V &zero) {
    // Wide is the double precision type that convert fills, and V(ret) narrows it only at the end.
    // One converter can therefore serve both the float and the double result.
    Wide ret;
    if (convert(value, ret))
        return V(ret);
    badType(function, value);
    return zero;
}

// A matrix result of its own type, or a quat's rotation; the identity for any other type.
template <class M>
M matrixOr(const char *function, const Variable &value, int type,
           const M &(Variable::*read)() const, const M &identity) {
    // type and read must name the same matrix type. There is no conversion between the precisions:
    // a dmat4 result asked for as mat4 is logged and gives the identity.
    if (value.getType() == type)
        return (value.*read)();
    if (value.getType() == Variable::QUAT)
        return M(value.getQuat());
    badType(function, value);
    return identity;
}

} // namespace

EngineExpression::EngineExpression() : interpreter(new EngineInterpreter()) {
    using NoiseFunction = float (Game::*)(float, float, int) const;
    // The pointer is taken once and bound into noise and random, so the game object must exist
    // before this one and has to outlive the running of its expressions. update, in contrast,
    // looks the game up again at each call.
    Game *game = engine_globals.game;
    Interpreter *script = getInterpreter();
    // The script gets the addresses of these two members, so values written by update are seen
    // without registering again. The addresses hold only while this object stays where it is.
    script->addExternVariable("ifps", makeExternVariable(&ifps));
    script->addExternVariable("time", makeExternVariable(&time));
    // The cast names the exact signature of getNoise that is bound.
    script->addExternFunction("noise",
                              makeExternObjectFunction(game, NoiseFunction(&Game::getNoise)));
    script->addExternFunction("random", makeExternObjectFunction(game, &Game::getRandomFloat));
    script->addExternFunction("getNode",
                              makeExternObjectFunction(this, &EngineExpression::getNode));
    script->addExternFunction("getParent",
                              makeExternObjectFunction(this, &EngineExpression::getParent));
    script->addExternFunction("getNumChilds",
                              makeExternObjectFunction(this, &EngineExpression::getNumChilds));
    script->addExternFunction("getChild",
                              makeExternObjectFunction(this, &EngineExpression::getChild));
    script->addExternFunction("getState",
                              makeExternObjectFunction(this, &EngineExpression::getState));
    script->addExternFunction("getParameter",
                              makeExternObjectFunction(this, &EngineExpression::getParameter));
}

EngineExpression::~EngineExpression() {
    delete interpreter;
}

Interpreter *EngineExpression::getInterpreter() const {
    return interpreter->getInterpreter();
}

// Expressions see the values copied here until the next call, so runs between two updates share
// the same time.
void EngineExpression::update() {
    ifps = engine_globals.game->getIFps();
    time = engine_globals.game->getTime();
}

Node *EngineExpression::getParent() const {
    return node ? node->getParent() : nullptr;
}

int EngineExpression::getNumChilds() const {
    return node ? node->getNumChilds() : 0;
}

Node *EngineExpression::getChild(int num) const {
    // Without a node the number of children is 0, so every num is refused here, and the node is
    // known to be set by the time it is used below. With three children, 0 to 2 are accepted.
    if (num < 0 || num >= getNumChilds())
        return nullptr;
    return node->getChild(num);
}

// An unknown name and a missing material both give 0, which the script cannot tell from a state
// whose value is 0.
int EngineExpression::getState(const char *name) const {
    int num = material ? material->findState(name) : -1;
    return num != -1 ? material->getStateValue(num) : 0;
}

// As with getState, a zero vector may mean that the parameter or the material is absent.
vec4 EngineExpression::getParameter(const char *name) const {
    int num = material ? material->findParameter(name) : -1;
    return num != -1 ? material->getParameterValue(num) : vec4_zero;
}

int EngineExpression::addExpression(const char *src) {
    return getInterpreter()->addExpression(src);
}

void EngineExpression::removeExpression(int id) {
    getInterpreter()->removeExpression(id);
}

// Existence is tested first, with the same id, name and argument count, so a function that is not
// there gives -1. Callers have to check for that before passing the number to
// runExpressionFunction.
int EngineExpression::getExpressionFunction(int id, const char *name, int num_args) {
    Interpreter *script = getInterpreter();
    return script->isExpressionFunction(id, name, num_args)
               ? script->getExpressionFunction(id, name, num_args)
               : -1;
}

// The function's return value is dropped. begin and end stand around the run here as they do in
// runExpression.
void EngineExpression::runExpressionFunction(int function) {
    Variable ret;
    interpreter->begin();
    getInterpreter()->runFunction(ret, function);
    interpreter->end();
}

// getState and getParameter answer from context during this run only. The earlier material is put
// back afterwards, so a run started inside another leaves the outer one its own material. A null
// context is allowed: both functions then give zeros.
vec4 EngineExpression::runMaterialExpression(int id, Material *context) {
    Material *previous = material;
    material = context;
    vec4 value = runExpressionVec4(id, 0);
    material = previous;
    return value;
}

// The binding modules of the interpreter stand around the run, as around every run of its code.
Variable EngineExpression::runExpression(int id, int flag) {
    Variable ret;
    interpreter->begin();
    getInterpreter()->runExpression(ret, id, flag);
    interpreter->end();
    return ret;
}

int EngineExpression::runExpressionInt(int id, int flag) {
    return numberOr("runExpressionInt", runExpression(id, flag), &Variable::getIntSafe);
}

long long EngineExpression::runExpressionLong(int id, int flag) {
    return numberOr("runExpressionLong", runExpression(id, flag), &Variable::getLongSafe);
}

float EngineExpression::runExpressionFloat(int id, int flag) {
    return numberOr("runExpressionFloat", runExpression(id, flag), &Variable::getFloatSafe);
}

double EngineExpression::runExpressionDouble(int id, int flag) {
    return numberOr("runExpressionDouble", runExpression(id, flag), &Variable::getDoubleSafe);
}

// An integer gives its low 32 bits as the number here, where the other conversions take a long
// whole.
vec3 EngineExpression::runExpressionVec3(int id, int flag) {
    Variable value = runExpression(id, flag);
    // For example, the long 4294967298 is 2 to the power of 32 plus 2, so it gives 2 in each
    // component here, while runExpressionVec4 gives the whole value rounded to float, 4294967296.
    if (value.getType() == Variable::LONG)
        return vec3(float(value.getIntSafe()));
    return vectorOr("runExpressionVec3", value, &toDVec3, vec3_zero);
}

vec4 EngineExpression::runExpressionVec4(int id, int flag) {
    return vectorOr("runExpressionVec4", runExpression(id, flag), &toDVec4, vec4_zero);
}

dvec3 EngineExpression::runExpressionDVec3(int id, int flag) {
    return vectorOr("runExpressionDVec3", runExpression(id, flag), &toDVec3, dvec3_zero);
}

dvec4 EngineExpression::runExpressionDVec4(int id, int flag) {
    return vectorOr("runExpressionDVec4", runExpression(id, flag), &toDVec4, dvec4_zero);
}

mat4 EngineExpression::runExpressionMat4(int id, int flag) {
    return matrixOr("runExpressionMat4", runExpression(id, flag), Variable::MAT4,
                    &Variable::getMat4, mat4_identity);
}

dmat4 EngineExpression::runExpressionDMat4(int id, int flag) {
    return matrixOr("runExpressionDMat4", runExpression(id, flag), Variable::DMAT4,
                    &Variable::getDMat4, dmat4_identity);
}

// This class adds nothing to the interpreter's state: ifps, time, node and material are not
// written here. After a restore, update has to run before ifps and time are current again.
int EngineExpression::saveState(Stream *stream) {
    return interpreter->saveState(stream);
}

int EngineExpression::restoreState(Stream *stream) {
    return interpreter->restoreState(stream);
}
