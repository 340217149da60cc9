/* NodeReference: a node that shows the contents of an external node file (type 5).
 *
 * The reference asks the world for the file's tree (NodeWorld::loadNode: the file is read once
 * and every reference gets its own copy) and holds that copy outside its hierarchy, as its
 * possessor: the copy's root keeps the local transform it was read with as the reference
 * transform and is placed at the reference's world transform times it, and follows the
 * reference's enabled state. The reference's bounds are the root's, taken through the reference
 * transform.
 *
 * Its element names the file in a "reference" child; a file that cannot be loaded leaves an
 * empty reference, not a failed read. The saved state holds the file name and the copied nodes
 * themselves (type, full record and index of each), so a restore needs no file.
 *
 * Rules of use:
 * - The file name must lie under the data path, and a reference met while its own file (or a
 *   file that includes it) is being read is refused (NodeFileChain): both leave an empty
 *   reference after a logged error. Saved states nest references at most
 *   NodeFileChain::MAX_DEPTH deep.
 * - The referenced nodes belong to the reference: it deletes them with itself or when it is
 *   given another file.
 */

#pragma once

#include "corelib/String.h"
#include "math/MathConstants.h"
#include "world/Node.h"

class NodeReference : public Node {
public:
    NodeReference() : Node(NODE_REFERENCE) {}
    // Loads the file at once.
    explicit NodeReference(const char *name);
    ~NodeReference() override;

    // Replaces the referenced nodes with a copy of the file's: 1, or 0 after a logged error
    // (no node is referenced then).
    int setNodeName(const char *name);
    const char *getNodeName() const { return node_name.get(); }
    // The root of the referenced nodes, null when none.
    Node *getNode() const { return node; }

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    void update_enabled() override;
    void transform_changed() override;
    // The editor's handle: a white box of a third on each side at the reference.
    void renderHandler() override;

    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    void release();
    void update_bounds();
    int restore_nodes(Stream &stream);

    String node_name;
    Node *node = nullptr;
    mat4 transform = mat4_identity;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
