/* EngineExpression: short expressions in the script language, outside any script file.
 *
 * Material parameters and states whose values are expressions, and the expression nodes of a
 * world, are compiled once from their text into an id and then run as often as needed, the
 * result converted to the type the caller wants. They run in an engine interpreter of their own,
 * so they see the whole engine script interface, plus what is bound here:
 *   float ifps, time               the game's frame time and clock, as of the last update
 *   float noise(x, size, frequency), float random(from, to)   the engine's Game
 *   node getNode(), getParent(), getChild(int); int getNumChilds()   the node being evaluated
 *   int getState(string), vec4 getParameter(string)   the material being evaluated
 * Without a node the node functions give null (0 children); without a material, or for a name
 * it lacks, a state is 0 and a parameter (0, 0, 0, 0). getChild of an index outside the
 * children gives null.
 *
 * The engine keeps one for materials (updated once a frame before the system script's update);
 * each world keeps its own for its expression nodes, so ids belong to one world.
 *
 * runExpression<Type> accepts the result types below and logs "bad expression type" for any
 * other, giving the default:
 *   Int, Long        int, long, float, double (long to int keeps the low 32 bits; floating
 *                    values are truncated toward zero)                              default 0
 *   Float, Double    int, long, float, double                                       default 0
 *   Vec3, DVec3      a number in x, y and z (w 0); vec3; dvec3                     default zero
 *   Vec4, DVec4      a number in all four; vec3 and dvec3 with w 1; vec4; dvec4     default zero
 *   Mat4, DMat4      its own matrix type; quat as its rotation matrix           default identity
 *
 * Rules of use:
 * - Main thread only. Create it after the engine's Game, which noise and random are bound to.
 * - Set the node or material before running and put the previous one back afterwards; neither
 *   is owned.
 * - The flag of the runs is the interpreter's enter flag: 1 makes the expression's interpreter
 *   the current one for the run (world expression nodes), 0 runs it inside the script code
 *   that runs now (materials).
 */

#pragma once

#include "math/DMat4.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "render/core/MaterialExpressions.h"
#include "script/Variable.h"
#include "world/NodeExpressions.h"

class EngineInterpreter;
class Interpreter;
class Material;
class Node;
class Stream;

class EngineExpression : public MaterialExpressions, public NodeExpressions {
public:
    EngineExpression();
    ~EngineExpression() override;
    EngineExpression(const EngineExpression &) = delete;
    EngineExpression &operator=(const EngineExpression &) = delete;

    Interpreter *getInterpreter() const;

    // Reads the frame time and the clock of the engine's Game.
    void update();

    void setOwner(Node *node) override { this->node = node; }
    Node *getNode() const override { return node; }
    Node *getParent() const;
    int getNumChilds() const;
    Node *getChild(int num) const;

    void setMaterial(Material *material) { this->material = material; }
    Material *getMaterial() const { return material; }
    int getState(const char *name) const;
    vec4 getParameter(const char *name) const;

    // The new expression's id, -1 (logged) when the text does not compile.
    int addExpression(const char *src) override;
    void removeExpression(int id) override;
    // The engine's expressions serve the materials: runs with no interpreter entered.
    int addMaterialExpression(const char *src) override { return addExpression(src); }
    vec4 runMaterialExpression(int id, Material *material) override;

    // The world's expression nodes: runs entered, -1 for a function the expression lacks.
    void runNodeExpression(int id) override { runExpression(id, 1); }
    int getExpressionFunction(int id, const char *name, int num_args) override;
    void runExpressionFunction(int function) override;

    Variable runExpression(int id, int flag);
    int runExpressionInt(int id, int flag);
    long long runExpressionLong(int id, int flag);
    float runExpressionFloat(int id, int flag);
    double runExpressionDouble(int id, int flag);
    vec3 runExpressionVec3(int id, int flag);
    vec4 runExpressionVec4(int id, int flag);
    dvec3 runExpressionDVec3(int id, int flag);
    dvec4 runExpressionDVec4(int id, int flag);
    mat4 runExpressionMat4(int id, int flag);
    dmat4 runExpressionDMat4(int id, int flag);

    int saveState(Stream *stream);
    int restoreState(Stream *stream);

private:
    EngineInterpreter *interpreter;
    float ifps = 0.0f;
    float time = 0.0f;
    Node *node = nullptr;
    Material *material = nullptr;
};
