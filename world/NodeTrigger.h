/* NodeTrigger: a node that calls script functions when it is enabled or moved (type 4).
 *
 * Each of its two events (its enabled state re-evaluated, its transform changed) has a callback
 * name and may have a callback object. With an object the pair (object, trigger) is queued with
 * the world, once per update however often the event fires, and the world runs it at the end of
 * its update. Without one a non-empty name queues that world-script function with the trigger
 * as its argument, to run with the script's queued callbacks after its update. With neither
 * nothing happens.
 *
 * Its element adds "enabled_callback" and "position_callback" (the names, each written only when
 * not empty); its saved state adds both names before the base record. Clones copy the names,
 * never the callback objects.
 *
 * Rules of use:
 * - The trigger owns its callback objects. Setting one deletes the one held before, and the
 *   pairs queued with that object go with it (the other event's pairs and the calls queued by
 *   name stay); destruction takes every queued call of the trigger out of the world before the
 *   objects are deleted.
 */

#pragma once

#include <memory>

#include "corelib/String.h"
#include "world/Node.h"

class WorldCallback;

class NodeTrigger : public Node {
public:
    NodeTrigger();
    ~NodeTrigger() override;

    void setEnabledCallbackName(const char *name) { enabled_name = name; }
    const char *getEnabledCallbackName() const { return enabled_name.get(); }
    void setPositionCallbackName(const char *name) { position_name = name; }
    const char *getPositionCallbackName() const { return position_name.get(); }

    // The trigger takes the object (null drops the one held).
    void setEnabledCallback(WorldCallback *callback);
    WorldCallback *getEnabledCallback() const { return enabled_callback.get(); }
    void setPositionCallback(WorldCallback *callback);
    WorldCallback *getPositionCallback() const { return position_callback.get(); }

    // The events: the enabled callback fires before the children follow; a move fires the
    // position callback.
    void update_enabled() override;
    void transform_changed() override;

    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    void replace_callback(std::unique_ptr<WorldCallback> &held, WorldCallback *callback);
    void fire(WorldCallback *callback, const String &name, int enabled_event);

    String enabled_name;
    String position_name;
    std::unique_ptr<WorldCallback> enabled_callback;
    std::unique_ptr<WorldCallback> position_callback;
};
