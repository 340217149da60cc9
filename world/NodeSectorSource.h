/* NodeSectorSource: the files that a node type names for a sector node to preload.
 *
 * A node sector walks its hierarchy and asks each node of a type that draws a shared mesh file
 * or reads a mask image for the name through this interface, so that the world subsystem needs
 * no header of the object types above it. A type that has such a file derives from it beside
 * its node base and answers the names it holds; the defaults answer none.
 *
 * Rules of use:
 * - The sector asks for a mesh name only nodes of the static mesh types (ObjectMesh,
 *   ObjectMeshCluster, ObjectMeshClutter) and for a mask image name only WorldClutter,
 *   ObjectGrass and ObjectMeshClutter, whatever else answers.
 * - Null and "" both mean no file. The text must stay valid until the node changes it.
 */

#pragma once

class NodeSectorSource {
public:
    virtual ~NodeSectorSource() = default;

    virtual const char *getMeshName() const { return nullptr; }
    virtual const char *getMaskImageName() const { return nullptr; }
};
