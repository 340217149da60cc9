/* The stand-ins of the player and of the editor's frame and tools (editor/Editor.h: picking,
 * light-map and light-probe baking, mesh loading and export), until they are built.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "corelib/String.h"
#include "editor/Editor.h"
#include "math/Mat4.h"
#include "math/MathConstants.h"
#include "world/Node.h"

// A camera: its view (the projection given for a square view, the modelview of this and of the
// previous frame, an offset applied in front of the modelview, the post materials and the
// masks of the surfaces it and its reflections show), and the update and transform flush that
// the game drives.
class Player : public Node {
public:
    explicit Player(int type = PLAYER_DUMMY) : Node(type) {}
    virtual void update(float ifps);
    virtual void flushTransform();
    void setProjection(const mat4 &m) { projection = m; }
    const mat4 &getProjection() const { return projection; }
    void setModelview(const mat4 &m) { modelview = m; }
    const mat4 &getModelview() const { return modelview; }
    // The camera's own transform: its translation is the camera's position in the world.
    mat4 getIModelview() const { return inverse4(modelview); }
    void setOldModelview(const mat4 &m) { old_modelview = m; }
    const mat4 &getOldModelview() const { return old_modelview; }
    void setOffset(const mat4 &m) { offset = m; }
    const mat4 &getOffset() const { return offset; }
    // Comma-separated material names; null clears them.
    void setPostMaterials(const char *materials) { post_materials = materials; }
    const char *getPostMaterials() const { return post_materials.get(); }
    void setViewportMask(int mask) { viewport_mask = mask; }
    int getViewportMask() const { return viewport_mask; }
    void setReflectionMask(int mask) { reflection_mask = mask; }
    int getReflectionMask() const { return reflection_mask; }

private:
    mat4 projection = mat4_identity;
    mat4 modelview = mat4_identity;
    mat4 old_modelview = mat4_identity;
    mat4 offset = mat4_identity;
    String post_materials;
    int viewport_mask = -1;
    int reflection_mask = -1;
};
