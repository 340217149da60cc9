/* NodeExpressions: the world's script expressions, as its expression nodes (WorldExpression)
 * compile and run them.
 *
 * The engine's expression service implements it, and the world that the nodes live in hands it
 * out through NodeWorld::getExpressions, so that the world subsystem needs no header of the
 * engine core. Ids belong to that one service.
 *
 * Rules of use:
 * - Main thread only, like the nodes that call it.
 * - addExpression answers -1 for a text that does not compile, after the service has reported
 *   the error; removeExpression and the runs take only ids it answered.
 * - getExpressionFunction answers -1 when the expression defines no function of that name and
 *   argument count; that is no error.
 * - The owner is the node that the expression functions (getNode, getParent, ...) read; it is
 *   not owned. Whoever sets it puts the previous one back after the run.
 */

#pragma once

class Node;

class NodeExpressions {
public:
    virtual ~NodeExpressions() = default;

    virtual int addExpression(const char *src) = 0;
    virtual void removeExpression(int id) = 0;
    // Runs the expression as an entry point of its interpreter; the value is dropped.
    virtual void runNodeExpression(int id) = 0;
    virtual int getExpressionFunction(int id, const char *name, int num_args) = 0;
    // Runs a function that getExpressionFunction answered, without arguments.
    virtual void runExpressionFunction(int function) = 0;

    virtual void setOwner(Node *node) = 0;
    virtual Node *getNode() const = 0;
};
