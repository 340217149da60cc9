/* Player: the camera of the engine, a world node whose kinds (PlayerDummy, PlayerSpectator, ...)
 * move it each in their own way.
 *
 * A player holds a projection (given for a square view: the renderer scales it by the
 * viewport's aspect), a view matrix and its inverse, the view of the previous frame, an offset
 * the renderer puts in front of the view, the masks of what it sees and hears, a velocity for
 * the sound listener, a chain of post materials and the Controls it reads its input from. The
 * game and the editor drive their current player once a frame: update (which runs the kind's
 * updateControls once per engine frame) and then flushTransform, which writes the kind's
 * position and direction into the node's world transform; every change of that transform
 * (transform_changed) refreshes the view matrices, remembering the previous frame's view in
 * old_modelview once per frame.
 *
 * The projection is perspective (fov, 1, znear, zfar), rebuilt by the three setters and never
 * otherwise: setProjection stores a custom matrix until one of them changes. It is built from a
 * field of view of at least 1e-4 degrees and a depth range of at least 1e-6, so it stays finite
 * whatever was set; the stored values are the ones set.
 *
 * Rules of use:
 * - Player itself is abstract to scripts and the node factory: its clone is null. A kind copies
 *   every setting into its clone with copy_player.
 * - The controls are not owned; a new player reads the engine's application controls. When the
 *   controls object is deleted the player forgets it (DestroyListeners) and its kind stands
 *   still.
 * - up must be a finite, non-zero vector: anything else is refused with a logged error. It is
 *   kept at unit length, also when read from an element or a state (the kinds' orientation
 *   assumes it).
 * - Element keys and state fields are outside input: a value that is not finite fails the load
 *   or the restore with a logged error, and a failed restore leaves the player as it was.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "world/Node.h"

class Controls;

class Player : public Node {
public:
    ~Player() override;

    // Once per engine frame (shared with flush): the kind's updateControls, then the node's.
    void update(float ifps) override;
    // Once per engine frame (shared with update): the kind's flushTransform, then the node's.
    void flush(float ifps) override;
    void renderHandler() override;
    void renderVisualizer() override;
    // Null: only the kinds clone.
    Node *clone() const override { return nullptr; }
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    void transform_changed() override;

    // Read the controls and move the kind's own position and direction; write them into the
    // node's world transform. Both do nothing in the base.
    virtual void updateControls(float ifps);
    virtual void flushTransform();

    void setViewportMask(int mask) { viewport_mask = mask; }
    int getViewportMask() const { return viewport_mask; }
    void setReflectionMask(int mask) { reflection_mask = mask; }
    int getReflectionMask() const { return reflection_mask; }
    void setSourceMask(int mask) { source_mask = mask; }
    int getSourceMask() const { return source_mask; }
    void setReverbMask(int mask) { reverb_mask = mask; }
    int getReverbMask() const { return reverb_mask; }

    // Clamped into [0, 180]; rebuilds the projection.
    void setFov(float fov);
    float getFov() const { return fov; }
    // Clamped to 0 or above; each rebuilds the projection.
    void setZNear(float znear);
    float getZNear() const { return znear; }
    void setZFar(float zfar);
    float getZFar() const { return zfar; }
    void setProjection(const mat4 &projection) { this->projection = projection; }
    const mat4 &getProjection() const { return projection; }

    // Does not move the node: the next transform change overwrites it.
    void setModelview(const mat4 &modelview);
    const mat4 &getModelview() const { return modelview; }
    // The camera's own transform: its translation is the camera's position in the world.
    const mat4 &getIModelview() const { return imodelview; }
    void setOldModelview(const mat4 &modelview) { old_modelview = modelview; }
    const mat4 &getOldModelview() const { return old_modelview; }

    // Stored normalised; a zero or non-finite vector is refused (logged).
    void setUp(const vec3 &up);
    const vec3 &getUp() const { return up; }
    void setOffset(const mat4 &offset) { this->offset = offset; }
    const mat4 &getOffset() const { return offset; }
    void setVelocity(const vec3 &velocity) { this->velocity = velocity; }
    const vec3 &getVelocity() const { return velocity; }
    // Comma-separated material names; null clears them.
    void setPostMaterials(const char *materials) { post_materials = materials; }
    const char *getPostMaterials() const { return post_materials.get(); }

    void setControlled(int controlled) { this->controlled = controlled; }
    int isControlled() const { return controlled; }
    void setControls(Controls *controls);
    Controls *getControls() const { return controls; }

protected:
    explicit Player(int type);

    // Every Player setting of source, in the order the kinds' clones copy them, then the node
    // part (Node::copy).
    void copy_player(Player *clone) const;
    // The controls to read this frame: null unless the player is controlled.
    Controls *active_controls() const { return controlled ? controls : nullptr; }
    // 1 for a vector that can be the world's up.
    static int is_valid_up(const vec3 &up);
    static vec3 unit_up(const vec3 &up);

private:
    struct Record;
    void update_projection();
    int read_record(Stream &stream, Record &record) const;
    void apply_record(const Record &record);
    // DestroyListeners: a deleted controls object is forgotten by every player that reads it.
    static void controls_deleted(const void *object);

    int modelview_frame = -1;
    int viewport_mask = -1;
    int reflection_mask = -1;
    int source_mask = -1;
    int reverb_mask = -1;
    float fov = 60.0f;
    float znear = 0.1f;
    float zfar = 10000.0f;
    mat4 projection;
    mat4 modelview;
    mat4 imodelview;
    mat4 old_modelview;
    vec3 up = vec3(0.0f, 0.0f, 1.0f);
    mat4 offset;
    vec3 velocity;
    String post_materials;
    int controlled = 1;
    Controls *controls = nullptr;
};
