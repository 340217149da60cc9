/* WidgetSpriteNode: one node (with its children) rendered from a camera of the sprite's own
 * into its texture, at a chosen rate, as the viewport sprite renders the world.
 *
 * The node is not owned: when it is deleted the sprite forgets it and renders without a node
 * (getNode then answers null). Unlike the viewport sprite it renders from inside other renders
 * too, once per engine frame.
 *
 * Rules of use: see WidgetSpriteViewport.
 */

#pragma once

#include "gui/GuiWatch.h"
#include "gui/WidgetSpriteViewport.h"

class Node;

class WidgetSpriteNode : public WidgetSpriteViewport {
public:
    WidgetSpriteNode(Gui *gui, int width, int height);

    void setNode(Node *node) { this->node.set(node); }
    Node *getNode() const { return node.get(); }

    void update(float ifps) override;

protected:
    void render_target() override;

private:
    GuiWatched<Node> node;
};
