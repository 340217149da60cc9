/* Property: the user data that the world attaches to nodes and object surfaces. A property has
 * two option bits (intersection, collision), a list of states (toggles and switches) and a list
 * of typed parameters (int, float, double, toggle, switch, string, color, vec3, vec4), with what
 * an editor needs to show them: hidden marks, ranges, slider and file flags, switch items, and
 * conditions on options and states under which an entry is shown.
 *
 * Properties form trees by inheritance. A child names its parent and keeps only what it
 * overrides: each of its lists is either empty, and then it inherits the nearest non-empty list
 * up the chain whole, or a full copy of that list in the same order followed by its own new
 * entries. An index therefore names the same entry at every level, and names are unique within
 * a chain. Every entry carries an own bit; a copied entry whose bit is clear is a placeholder
 * that reads go past. A read walks up the chain to the first level that owns the value. A set
 * value is own only while it differs from what the parent gives (exactly for integers, toggles,
 * switches and strings; within 1e-6 for floats, doubles and each vector component), and a list
 * left with placeholders only is dropped, so the property inherits the whole list again. The
 * options work alike through a mask of the bits a property defines.
 *
 * Library properties are read from and written to property library files (load, save) and
 * belong to the property manager, which finds parents by name for load. Nodes and surfaces own
 * unnamed instances of them (inherit with no name) and read and write the instance's element of
 * a world file (loadWorld, saveWorld) and its block of a saved state (saveState, restoreState).
 *
 * Rules of use:
 * - Properties are created, changed, loaded and saved on the main thread. Other threads (physics
 *   jobs, the sound scene) only read, and look names up through find_state_cached and
 *   find_parameter_cached: each caller uses one fixed slot per name (SLOT_FRICTION, ...). The
 *   cache filled is that of the property holding the nearest list, under its spin lock, so the
 *   instances of one library property share one cache.
 * - Indices are those of the nearest list. An index outside it reads the not-found default
 *   (count 0, name and item null, type -1, value 0, range 0 to 1, zero vector, null string),
 *   and a setter given one changes nothing. Option bits outside 0 to 31 read 0 and are never set.
 * - The typed accessors do not check an entry's type: callers choose them by getParameterType.
 *   Values are never clamped to their range; ranges, flags, items and conditions are metadata
 *   for editors and scripts.
 * - Children are a registry, not owned. A property leaves its parent's registry when it is
 *   cleared or deleted; the children of a deleted property become roots that keep their lists.
 * - Objects come from a pool of 128-object chunks; delete them through a Property pointer.
 *   A script's handle to a deleted property reads as null.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Vec4.h"

class Property;
class Stream;
class Xml;

// Finds the library property that a library element names as its parent; the property manager
// is the finder while it loads a library.
class PropertyFinder {
public:
    virtual ~PropertyFinder() = default;
    virtual Property *findProperty(const char *name) = 0;
};

class Property : public Allocator<Property, 128> {
public:
    enum {
        OPTION_INTERSECTION = 0,
        OPTION_COLLISION,
        NUM_OPTIONS,
    };
    enum {
        STATE_TOGGLE = 0,
        STATE_SWITCH,
        NUM_STATE_TYPES,
    };
    enum {
        PARAMETER_INT = 0,
        PARAMETER_FLOAT,
        PARAMETER_DOUBLE,
        PARAMETER_TOGGLE,
        PARAMETER_SWITCH,
        PARAMETER_STRING,
        PARAMETER_COLOR,
        PARAMETER_VEC3,
        PARAMETER_VEC4,
        NUM_PARAMETER_TYPES,
    };
    // The cache slots of the callers that look names up on every contact or frame.
    enum {
        SLOT_FRICTION = 0,
        SLOT_RESTITUTION,
        SLOT_OCCLUSION,
    };

    Property();
    virtual ~Property();
    Property(const Property &) = delete;
    Property &operator=(const Property &) = delete;

    int isHidden() const { return (flags & FLAG_HIDDEN) != 0; }
    int isEditable() const { return (flags & FLAG_EDITABLE) != 0; }

    // The name of the nearest property of the chain, this one first, that has one.
    const char *getName() const;
    void setName(const char *name);

    Property *getParent() const { return parent; }
    int getNumChilds() const { return childs.size(); }
    Property *getChild(int num) const;
    void addChild(Property *property);
    void removeChild(Property *property);

    // The nearest property of the chain that defines an option, a state or a parameter of its
    // own, or the root: a node or surface writes its property only when this is its instance.
    Property *getDefiningProperty();

    int get_option(int bit) const;
    void set_option(int bit, int value);
    int getIntersection() const { return get_option(OPTION_INTERSECTION); }
    void setIntersection(int value) { set_option(OPTION_INTERSECTION, value); }
    int getCollision() const { return get_option(OPTION_COLLISION); }
    void setCollision(int value) { set_option(OPTION_COLLISION, value); }

    // States.
    int getNumStates() const;
    const char *getStateName(int num) const;
    int getStateType(int num) const;
    int isStateHidden(int num) const;
    int findState(const char *name) const;
    int find_state_cached(const char *name, int slot);
    int getState(int num) const;
    void setState(int num, int value);
    int getStateSwitchNumItems(int num) const;
    const char *getStateSwitchItem(int num, int item) const;

    // Parameters.
    int getNumParameters() const;
    const char *getParameterName(int num) const;
    int getParameterType(int num) const;
    int isParameterHidden(int num) const;
    int findParameter(const char *name) const;
    int find_parameter_cached(const char *name, int slot);

    int getParameterInt(int num) const;
    int getParameterIntMinValue(int num) const;
    int getParameterIntMaxValue(int num) const;
    void setParameterInt(int num, int value);
    float getParameterFloat(int num) const;
    float getParameterFloatMinValue(int num) const;
    float getParameterFloatMaxValue(int num) const;
    void setParameterFloat(int num, float value);
    double getParameterDouble(int num) const;
    double getParameterDoubleMinValue(int num) const;
    double getParameterDoubleMaxValue(int num) const;
    void setParameterDouble(int num, double value);
    int getParameterSliderLog10(int num) const;
    int getParameterSliderMinExpand(int num) const;
    int getParameterSliderMaxExpand(int num) const;
    int getParameterToggle(int num) const;
    void setParameterToggle(int num, int value);
    int getParameterSwitch(int num) const;
    void setParameterSwitch(int num, int value);
    int getParameterSwitchNumItems(int num) const;
    const char *getParameterSwitchItem(int num, int item) const;
    const char *getParameterString(int num) const;
    void setParameterString(int num, const char *value);
    int getParameterStringFile(int num) const;
    const vec4 &getParameterColor(int num) const;
    void setParameterColor(int num, const vec4 &value);
    const vec4 &getParameterVec4(int num) const;
    void setParameterVec4(int num, const vec4 &value);
    vec3 getParameterVec3(int num) const;
    void setParameterVec3(int num, const vec3 &value);

    // A new child of this property (editable, defining nothing), or a copy of this property
    // with the same parent; a null name gives an unnamed property.
    Property *inherit(const char *name = nullptr);
    Property *clone(const char *name = nullptr);
    void clear();

    // The property element of a library file; the finder resolves the parent's name.
    int load(const Xml *xml, PropertyFinder *finder);
    int save(Xml *xml) const;
    // The property element inside a node or surface element: the values this one owns.
    int loadWorld(const Xml *xml);
    int saveWorld(Xml *xml) const;

    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

private:
    static constexpr unsigned char FLAG_HIDDEN = 1 << 0;
    static constexpr unsigned char FLAG_EDITABLE = 1 << 1;
    // Entry flags.
    static constexpr unsigned char ENTRY_HIDDEN = 1 << 0;
    static constexpr unsigned char ENTRY_OWN = 1 << 1;
    // Editor flags of parameters.
    static constexpr unsigned char EDITOR_LOG10 = 1 << 0;
    static constexpr unsigned char EDITOR_MIN_EXPAND = 1 << 1;
    static constexpr unsigned char EDITOR_MAX_EXPAND = 1 << 2;
    static constexpr unsigned char EDITOR_FILE = 1 << 3;

    static constexpr int MAX_CONDITION_VALUES = 8;

    // An entry is shown only while the option or state it names has one of its values.
    struct Condition {
        int option = -1;
        int state = -1;
        int count = 0;
        int values[MAX_CONDITION_VALUES] = {};
    };

    struct State {
        String name;
        unsigned char type = STATE_TOGGLE;
        unsigned char flags = 0;
        Vector<Condition> conditions;
        int value = 0;
        Vector<String> items;
    };

    struct Parameter {
        String name;
        unsigned char type = PARAMETER_INT;
        unsigned char editor = 0;
        unsigned char flags = 0;
        Vector<Condition> conditions;
        int int_value = 0;
        int int_min = 0;
        int int_max = 1;
        float float_value = 0.0f;
        float float_min = 0.0f;
        float float_max = 1.0f;
        double double_value = 0.0;
        double double_min = 0.0;
        double double_max = 1.0;
        Vector<String> items;
        String string_value;
        vec4 vector_value;
    };

    template <class Entry>
    using List = Vector<Entry> Property::*;

    // The nearest non-empty list of the chain, or null.
    template <class Entry>
    const Vector<Entry> *nearest(List<Entry> list) const;
    template <class Entry>
    const Entry *nearest_entry(List<Entry> list, int num) const;
    // The entry of the nearest level of the chain that owns index num, or null.
    template <class Entry>
    const Entry *owning_entry(List<Entry> list, int num) const;
    template <class Entry>
    int find_entry(List<Entry> list, const char *name) const;
    template <class Entry>
    int find_cached(List<Entry> list, Vector<int> Property::*cache, const char *name, int slot);
    template <class Entry>
    void copy_list(List<Entry> list);
    template <class Entry>
    void update_list(List<Entry> list);
    void copy_states();
    void copy_parameters();
    template <class Entry, class Same, class Store>
    void set_entry(List<Entry> list, int num, Same same, Store store);
    template <class Entry>
    int is_entry_hidden(List<Entry> list, int num) const;
    void set_parameter_vector(int num, const vec4 &value, int components);

    template <class Type>
    Type owned_field(int num, Type Parameter::*field, Type fallback) const;
    int editor_flag(int num, unsigned char flag) const;
    int check_condition(const Condition &condition) const;

    // Library elements.
    using Reader = void (Property::*)(const Xml *xml);
    void load_children(const Xml *xml, const char *function, Reader state, Reader parameter);
    void load_options(const Xml *xml);
    void load_state(const Xml *xml);
    void load_parameter(const Xml *xml);
    static void load_parameter_details(const Xml *xml, Parameter &parameter);
    static void load_parameter_flags(const Xml *xml, Parameter &parameter);
    int load_conditions(const Xml *xml, Vector<Condition> &conditions) const;
    int load_condition(const Xml *xml, const char *name, const char *kind, Condition &condition,
                       Vector<Condition> &conditions) const;
    void save_options(Xml *xml) const;
    void save_state(Xml *xml, const State &state) const;
    void save_parameter(Xml *xml, const Parameter &parameter) const;
    static void save_parameter_details(Xml *xml, const Parameter &parameter);
    static void save_parameter_flags(Xml *xml, const Parameter &parameter);
    void save_conditions(Xml *xml, const Vector<Condition> &conditions) const;

    // Values as element text.
    static int read_state_value(const Xml *xml, int type);
    static void save_state_value(Xml *xml, int type, int value);
    int read_parameter_value(const Xml *xml, Parameter &parameter, const char *function) const;
    void set_parameter_value(int num, const Parameter &value);
    static void save_parameter_value(Xml *xml, const Parameter &parameter);

    // World elements.
    void load_world_state(const Xml *xml);
    void load_world_parameter(const Xml *xml);

    mutable SpinLock lock;
    unsigned char flags = 0;
    String name;
    Property *parent = nullptr;
    Vector<Property *> childs;
    unsigned int option_mask = ~0u;
    unsigned int option_values = 3;
    Vector<State> states;
    Vector<Parameter> parameters;
    Vector<int> state_cache;
    Vector<int> parameter_cache;
};
