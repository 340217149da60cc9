/* NodeSector: a node that preloads the meshes, textures and images used below it (type 3).
 *
 * The sector keeps three lists of file names, each entry with a handle that holds the file's
 * cache entry: the mesh files of the render manager, the texture files (with the texture flags
 * they load with) of the render manager, and the streamed images of the world manager. The
 * update operations rebuild a list from the nodes the sector covers: the sector and its whole
 * hierarchy, and the hierarchy of every node that a NodeReference in it references, each
 * reference file followed once. A file that several nodes use is listed once. The load
 * operations force every listed file in, the clear operations drop from the file system's
 * preloaded data the files that no other given sector lists.
 *
 * The lists are not part of the element: they are built at run time and kept in the saved
 * state (the names and texture flags), which a restore turns back into fresh handles.
 *
 * Rules of use:
 * - Meshes and mask images come from the nodes' NodeSectorSource names, asked only of the mesh
 *   types (ObjectMesh, ObjectMeshCluster, ObjectMeshClutter) and of the clutter and grass types
 *   (WorldClutter, ObjectGrass, ObjectMeshClutter). Textures come from every object's surface
 *   materials: each image texture entry (Material::TEXTURE_IMAGE) with a file name, listed with
 *   the flags the material loads it with; the first flags met for a name win.
 * - Without a render or world manager an entry keeps its name with an empty handle, which
 *   never counts as loaded.
 * - Null sectors in the lists given to the clear operations are skipped; a sector that names
 *   itself among them keeps every file.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "render/core/RenderSharedPtr.h"
#include "world/Node.h"
#include "world/WorldManager.h"

#include <vector>

class Image;

class NodeSector : public Node {
public:
    NodeSector() : Node(NODE_SECTOR) {}

    void updateMeshes();
    void updateTextures();
    void updateImages();
    // Force every listed file in: 1 when each entry is loaded.
    int loadMeshes();
    int loadTextures();
    int loadImages();
    // Removes from the file system's preloaded data every file of the list that none of the
    // sectors lists.
    void clearMeshes(const Vector<NodeSector *> &sectors);
    void clearTextures(const Vector<NodeSector *> &sectors);
    void clearImages(const Vector<NodeSector *> &sectors);

    Node *clone() const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    struct MeshEntry {
        String name;
        RenderSharedPtr<Mesh> mesh;
    };
    struct TextureEntry {
        String name;
        RenderSharedPtr<Texture> texture;
        int flags = 0;
    };
    struct ImageEntry {
        String name;
        WorldStreamPtr<Image> image;
    };

    // The sector, its hierarchy and the referenced hierarchies in it.
    void get_sources(Vector<Node *> &nodes);
    static MeshEntry mesh_entry(const char *name);
    static TextureEntry texture_entry(const char *name, int flags);
    static ImageEntry image_entry(const char *name);
    int restore_lists(Stream &stream);

    // Standard vectors: an emptied list must destroy its handles, which drops their references
    // (the engine's Vector keeps elements past its length alive).
    std::vector<MeshEntry> meshes;
    std::vector<TextureEntry> textures;
    std::vector<ImageEntry> images;
};
