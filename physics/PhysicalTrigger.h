/* PhysicalTrigger: a physical node (type 54) that owns one collision shape (a sphere, capsule,
 * cylinder or box) and reports the bodies that start or stop touching it.
 *
 * An update of the contacts asks the shape for its contacts with the world and keeps them all
 * (those with static surfaces and with bodies of any physical mask too); of the bodies they name,
 * those sharing a physical mask bit with the trigger are the bodies inside, each once, in the
 * order of their first contact. A body inside now but not before enters, one inside before but
 * not now leaves; all enters of an update are reported before its leaves. A report goes to the
 * enter or leave callback object through the physics queues (run after the step), else, when
 * the trigger has a callback name, as a call of that world script function with (body,
 * trigger) queued on the world's interpreter through the physics host, else nowhere.
 *
 * The contacts are brought up to date at most once per engine frame by the step, when the first
 * body of a matching mask whose bounds meet the trigger's calls update_body; a script may update
 * them at any time with updateContacts.
 *
 * Size and shape: the size's components are kept within [0, Shape::MAX_SIZE] (a value that is
 * not a number becomes 0); a sphere takes x as its radius, a capsule and a cylinder x as radius
 * and y as height, a box the whole size. The local bounds follow the shape: a sphere of radius
 * x, a capsule grown by its caps, a cylinder of height y, a box of the size.
 *
 * Files and states: "type", "size" (always written), "collision_mask" (when not 1),
 * "exclusion_mask" (when not 0), "enter_callback" and "leave_callback" (when not empty), then the
 * physical's keys; the state holds the type byte, the size, both masks and both names, then the
 * physical's record. A shape type outside 0 to 3 or a size that is not finite is refused with a
 * logged error and nothing changes.
 *
 * Rules of use:
 * - update_body runs on the physics workers, under the trigger's lock; updateContacts from a
 *   script and every setter run on the main thread while no step runs.
 * - The bodies inside are kept with their ids: a body deleted since the last update leaves the
 *   lists without a leave report, and getBody answers null for it. getContact and getBody log an
 *   index outside the lists and answer an empty contact or null.
 * - The trigger owns its shape and its callback objects; a replaced object, and the trigger
 *   when it goes, take their queued reports with them, and the trigger's calls queued by name
 *   on the interpreters go with the trigger.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec3.h"
#include "physics/Physical.h"
#include "physics/collision/ShapeContact.h"

class PhysicalTriggerCallbackBase;

class PhysicalTrigger : public Physical {
public:
    // A body inside, with the id it had when it entered.
    struct Inside {
        Body *body;
        int id;
    };

    PhysicalTrigger();
    PhysicalTrigger(int type, const vec3 &size);
    ~PhysicalTrigger() override;
    PhysicalTrigger(const PhysicalTrigger &) = delete;
    PhysicalTrigger &operator=(const PhysicalTrigger &) = delete;

    // 1 when the shape is of the type (made anew when it was of another, with the same masks);
    // 0 after a logged error for a type outside 0 to 3, the shape unchanged.
    int setShapeType(int type);
    int getShapeType() const;
    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }
    Shape *getShape() const { return shape; }

    void setCollisionMask(int mask);
    int getCollisionMask() const;
    void setExclusionMask(int mask);
    int getExclusionMask() const;

    // Null is the empty name.
    void setEnterCallbackName(const char *name) { enter_name = name != nullptr ? name : ""; }
    const char *getEnterCallbackName() const { return enter_name.get(); }
    void setLeaveCallbackName(const char *name) { leave_name = name != nullptr ? name : ""; }
    const char *getLeaveCallbackName() const { return leave_name.get(); }
    // The trigger owns the object (null clears it); the one held before is deleted.
    void setEnterCallback(PhysicalTriggerCallbackBase *callback);
    PhysicalTriggerCallbackBase *getEnterCallback() const { return enter_callback; }
    void setLeaveCallback(PhysicalTriggerCallbackBase *callback);
    PhysicalTriggerCallbackBase *getLeaveCallback() const { return leave_callback; }

    // The contacts and the bodies inside, and the reports of what changed since the last update.
    void updateContacts();
    int getNumContacts() const { return contacts.size(); }
    ShapeContact getContact(int num) const;
    int getNumBodies() const { return bodies.size(); }
    Body *getBody(int num) const;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    void transform_changed() override;

    // Updates the contacts once per engine frame for a body of a matching mask.
    void update_body(Body *body, float ifps) override;

private:
    // The shape's dimensions and the local bounds from the size.
    void update_shape();
    void report(Body *body, int enter);
    void replace_callback(PhysicalTriggerCallbackBase *&held,
                          PhysicalTriggerCallbackBase *callback);
    // 1 for a type of 0 to 3, else 0 after an error logged for the function.
    static int check_type(const char *function, int type);
    // What files and states hold.
    struct Settings {
        int type = 0;
        vec3 size;
        int masks[2] = {};
        String names[2];
    };
    Settings settings() const;
    void apply(const Settings &settings);

    SpinLock lock;
    int frame = -1;
    Shape *shape = nullptr;
    vec3 size = vec3(1.0f);
    Vector<ShapeContact> contacts;
    Vector<Inside> bodies;
    Vector<Inside> previous;
    String enter_name;
    String leave_name;
    PhysicalTriggerCallbackBase *enter_callback = nullptr;
    PhysicalTriggerCallbackBase *leave_callback = nullptr;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
