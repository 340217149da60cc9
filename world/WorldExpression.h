/* WorldExpression: a node that runs a piece of script every frame for itself (node type 18).
 *
 * Its text is compiled by the world's script expressions (NodeWorld::getExpressions) into one
 * expression, which runs in the node's flush with the node as the expressions' owner, so that
 * the script reaches it through getNode, getParent, getNumChilds and getChild. The text may
 * define __constructor__ and __destructor__ without arguments: the constructor runs when the
 * expression is set up on a node (also on a clone, for the clone), the destructor when the
 * node's expression is replaced or the node is deleted. The size gives the node its bounds for
 * picking and drawing.
 *
 * Clones share the compiled expression: the nodes that use an expression are counted, and the
 * expression is removed when the last of them lets it go (a new text or the node's deletion).
 *
 * Its element adds "size" (when a component is not 1) and "expression" (when the text is not
 * empty); loading compiles the text and runs its constructor. The saved state adds the size,
 * the text and the expression, constructor and destructor ids before the base record;
 * restoring stores them as they were, without compiling: the expressions' own state comes back
 * with the world.
 *
 * Rules of use:
 * - Without the world's expressions nothing is compiled, run or removed.
 * - A text that does not compile leaves the node without an expression (id -1); the compiler
 *   reports the error. Such a node does nothing in its pass.
 * - Sizes follow the box nodes' rule (NodeBoxSize): a size that is not finite fails the load.
 */

#pragma once

#include "corelib/String.h"
#include "world/Node.h"
#include "world/NodeBoxSize.h"

class NodeExpressions;

class WorldExpression : public Node {
public:
    WorldExpression();
    explicit WorldExpression(const vec3 &size);
    ~WorldExpression() override;

    void setSize(const vec3 &size);
    const vec3 &getSize() const { return box.size; }
    // 1 when the text compiled; an empty text only removes the node's expression (0).
    int setExpression(const char *text);
    const char *getExpression() const { return text.get(); }
    int getExpressionID() const { return expression_id; }
    int isCompiled() const { return expression_id != -1; }

    void flush(float ifps) override;

    const BoundBox &getBoundBox() const override { return box.bound_box; }
    const BoundSphere &getBoundSphere() const override { return box.bound_sphere; }

    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    static NodeExpressions *expressions();
    // Runs the expression (function -1) or one of its functions with this node as owner.
    void run_owned(NodeExpressions *service, int function);
    void compile(NodeExpressions *service);
    // Runs the destructor and lets the expression go; the ids stay.
    void destroy();
    void release();

    String text;
    NodeBoxBounds box;
    int expression_id = -1;
    int constructor_id = -1;
    int destructor_id = -1;
};
