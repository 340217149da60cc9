// The game module's registration after engine.game: engine.properties, the PROPERTY_*
// constants, the Property class with the wrappers that take states and parameters by index or
// name, then the path-finding classes (GameClasses.cpp); and the obstacle query of engine.game.

#include "pathfind/GameExterns.h"

#include "bindings/world/LibraryRows.h"
#include "corelib/String.h"
#include "pathfind/GameArrays.h"
#include "pathfind/GameClasses.h"
#include "pathfind/Obstacle.h"
#include "platform/EngineGlobals.h"
#include "script/ExternClass.h"
#include "script/ExternVariable.h"
#include "script/ScriptError.h"
#include "world/Property.h"
#include "world/PropertyManager.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

namespace {

const ExternConstantRow propertyConstants[] = {
    {"PROPERTY_STATE_TOGGLE", Property::STATE_TOGGLE},
    {"PROPERTY_STATE_SWITCH", Property::STATE_SWITCH},
    {"PROPERTY_PARAMETER_INT", Property::PARAMETER_INT},
    {"PROPERTY_PARAMETER_FLOAT", Property::PARAMETER_FLOAT},
    {"PROPERTY_PARAMETER_DOUBLE", Property::PARAMETER_DOUBLE},
    {"PROPERTY_PARAMETER_TOGGLE", Property::PARAMETER_TOGGLE},
    {"PROPERTY_PARAMETER_SWITCH", Property::PARAMETER_SWITCH},
    {"PROPERTY_PARAMETER_STRING", Property::PARAMETER_STRING},
    {"PROPERTY_PARAMETER_COLOR", Property::PARAMETER_COLOR},
    {"PROPERTY_PARAMETER_VEC3", Property::PARAMETER_VEC3},
    {"PROPERTY_PARAMETER_VEC4", Property::PARAMETER_VEC4},
};

void propertyLibrary(Interpreter *interpreter) {
    interpreter->addExternLibrary("engine.properties");
    LibraryRows<PropertyManager> rows(interpreter, "engine.properties", "PropertyManager",
                                      engine_globals.property_manager);
    rows.member("load", &PropertyManager::load);
    rows.member("save", &PropertyManager::save);
    rows.member("clear", &PropertyManager::clear);
    rows.member("getNumLibraries", &PropertyManager::getNumLibraries);
    rows.member("getLibraryName", &PropertyManager::getLibraryName);
    rows.member("isLibraryEditable", &PropertyManager::isLibraryEditable);
    rows.member("isLibrary", &PropertyManager::isLibrary);
    rows.member("findLibrary", &PropertyManager::findLibrary);
    rows.member("getNumProperties", &PropertyManager::getNumProperties);
    rows.member("getProperty", &PropertyManager::getProperty);
    rows.member("getPropertyName", &PropertyManager::getPropertyName);
    rows.member("isProperty", &PropertyManager::isProperty);
    rows.member("findProperty", &PropertyManager::findProperty);
    rows.member("findPropertyLibrary", static_cast<int (PropertyManager::*)(const char *) const>(
                                           &PropertyManager::findPropertyLibrary));
    rows.member("findLibraryProperty",
                static_cast<int (PropertyManager::*)(int, const char *) const>(
                    &PropertyManager::findLibraryProperty));
    rows.member("cloneProperty", &PropertyManager::cloneProperty);
    rows.member("inheritProperty", &PropertyManager::inheritProperty);
    rows.member("moveProperty", &PropertyManager::moveProperty);
    rows.member("removeProperty", &PropertyManager::removeProperty);
    rows.member("getNumWorldLibraries", &PropertyManager::getNumWorldLibraries);
    rows.member("getWorldLibraryName", &PropertyManager::getWorldLibraryName);
    rows.member("addWorldLibrary", &PropertyManager::addWorldLibrary);
    rows.member("removeWorldLibrary", &PropertyManager::removeWorldLibrary);
}

/******************************************************************************\
*
* States and parameters by index or name
*
\******************************************************************************/

const char *propertyName(const Property *property) {
    const char *name = property->getName();
    return name != nullptr ? name : "";
}

// The entry a script value names: an int is its index, a string its name (-1 when the
// property has none); any other value is the function's unknown-type error.
int propertyEntry(const char *function, const Property *property, const Variable &entry,
                  int (Property::*find)(const char *) const) {
    if (entry.getType() == Variable::INT)
        return entry.getIntSafe();
    if (entry.getType() == Variable::STRING)
        return (property->*find)(entry.getStringSafe());
    String type;
    entry.getTypeName(type);
    script_error("%s(): unknown type of argument (%s)\n", function, type.get());
}

// The entry, which must be one of the property's count: else "can't find" with the value's
// type and text.
int propertyEntryIn(const char *function, const char *what, const Property *property,
                    const Variable &entry, int (Property::*find)(const char *) const, int count) {
    int index = propertyEntry(function, property, entry, find);
    if (index < 0 || index >= count) {
        String info;
        entry.getTypeInfo(info);
        script_error("%s(): can't find \"%s\" %s in \"%s\" property\n", function, info.get(), what,
                     propertyName(property));
    }
    return index;
}

void property_set_state(Property *property, const Variable &state, int value) {
    int index = propertyEntryIn("property_set_state", "state", property, state,
                                &Property::findState, property->getNumStates());
    property->setState(index, value);
}

int property_get_state(Property *property, const Variable &state) {
    int index = propertyEntryIn("property_get_state", "state", property, state,
                                &Property::findState, property->getNumStates());
    return property->getState(index);
}

// The value must have exactly the script type of the parameter's type: no conversion.
void property_set_parameter(Property *property, const Variable &parameter, const Variable &value) {
    int index = propertyEntryIn("property_set_parameter", "parameter", property, parameter,
                                &Property::findParameter, property->getNumParameters());
    int type = value.getType();
    switch (property->getParameterType(index)) {
    case Property::PARAMETER_INT:
        if (type == Variable::INT)
            return property->setParameterInt(index, value.getIntSafe());
        break;
    case Property::PARAMETER_FLOAT:
        if (type == Variable::FLOAT)
            return property->setParameterFloat(index, value.getFloatSafe());
        break;
    case Property::PARAMETER_DOUBLE:
        if (type == Variable::DOUBLE)
            return property->setParameterDouble(index, value.getDoubleSafe());
        break;
    case Property::PARAMETER_TOGGLE:
        if (type == Variable::INT)
            return property->setParameterToggle(index, value.getIntSafe());
        break;
    case Property::PARAMETER_SWITCH:
        if (type == Variable::INT)
            return property->setParameterSwitch(index, value.getIntSafe());
        break;
    case Property::PARAMETER_STRING:
        if (type == Variable::STRING)
            return property->setParameterString(index, value.getStringSafe());
        break;
    case Property::PARAMETER_COLOR:
        if (type == Variable::VEC4)
            return property->setParameterColor(index, value.getVec4Safe());
        break;
    case Property::PARAMETER_VEC3:
        if (type == Variable::VEC3)
            return property->setParameterVec3(index, value.getVec3Safe());
        break;
    case Property::PARAMETER_VEC4:
        if (type == Variable::VEC4)
            return property->setParameterVec4(index, value.getVec4Safe());
        break;
    }
    String parameter_type, value_type;
    parameter.getTypeName(parameter_type);
    value.getTypeName(value_type);
    script_error("property_set_parameter(): can't set \"%s\" parameter to \"%s\" property from "
                 "\"%s\" variable\n",
                 parameter_type.get(), propertyName(property), value_type.get());
}

// The value of a parameter the index names, typed by the parameter.
Variable propertyParameter(const Property *property, const Variable &parameter, int index) {
    Variable ret;
    switch (property->getParameterType(index)) {
    case Property::PARAMETER_INT:
        ret.setInt(property->getParameterInt(index));
        return ret;
    case Property::PARAMETER_FLOAT:
        ret.setFloat(property->getParameterFloat(index));
        return ret;
    case Property::PARAMETER_DOUBLE:
        ret.setDouble(property->getParameterDouble(index));
        return ret;
    case Property::PARAMETER_TOGGLE:
        ret.setInt(property->getParameterToggle(index));
        return ret;
    case Property::PARAMETER_SWITCH:
        ret.setInt(property->getParameterSwitch(index));
        return ret;
    case Property::PARAMETER_STRING: {
        const char *text = property->getParameterString(index);
        ret.setString(text != nullptr ? text : "");
        return ret;
    }
    case Property::PARAMETER_COLOR:
        ret.setVec4(property->getParameterColor(index));
        return ret;
    case Property::PARAMETER_VEC3:
        ret.setVec3(property->getParameterVec3(index));
        return ret;
    case Property::PARAMETER_VEC4:
        ret.setVec4(property->getParameterVec4(index));
        return ret;
    }
    String type;
    parameter.getTypeName(type);
    script_error("property_get_parameter(): can't get \"%s\" parameter from \"%s\" property\n",
                 type.get(), propertyName(property));
}

Variable property_get_parameter(Property *property, const Variable &parameter) {
    int index = propertyEntryIn("property_get_parameter", "parameter", property, parameter,
                                &Property::findParameter, property->getNumParameters());
    return propertyParameter(property, parameter, index);
}

// A parameter the property lacks gives the default, without an error.
Variable property_get_parameter(Property *property, const Variable &parameter,
                                const Variable &default_value) {
    int index =
        propertyEntry("property_get_parameter", property, parameter, &Property::findParameter);
    if (index < 0 || index >= property->getNumParameters())
        return default_value;
    return propertyParameter(property, parameter, index);
}

void propertyRows(ExternClass<Property> *table) {
    const auto finite = ExternCheck::finite();
    table->addFunction("isHidden", &Property::isHidden);
    table->addFunction("isEditable", &Property::isEditable);
    table->addFunction("getName", &Property::getName);
    table->addFunction("getParent", &Property::getParent);
    table->addFunction("getNumChilds", &Property::getNumChilds);
    table->addFunction("getChild", &Property::getChild);
    table->addFunction("setIntersection", &Property::setIntersection);
    table->addFunction("getIntersection", &Property::getIntersection);
    table->addFunction("setCollision", &Property::setCollision);
    table->addFunction("getCollision", &Property::getCollision);
    table->addFunction("getNumStates", &Property::getNumStates);
    table->addFunction("getStateName", &Property::getStateName);
    table->addFunction("getStateType", &Property::getStateType);
    table->addFunction("isStateHidden", &Property::isStateHidden);
    table->addFunction("findState", &Property::findState);
    table->addFunction("setState", &property_set_state);
    table->addFunction("getState", &property_get_state);
    table->addFunction("getStateSwitchNumItems", &Property::getStateSwitchNumItems);
    table->addFunction("getStateSwitchItem", &Property::getStateSwitchItem);
    table->addFunction("getNumParameters", &Property::getNumParameters);
    table->addFunction("getParameterName", &Property::getParameterName);
    table->addFunction("getParameterType", &Property::getParameterType);
    table->addFunction("isParameterHidden", &Property::isParameterHidden);
    table->addFunction("findParameter", &Property::findParameter);
    table->addFunction("setParameter", &property_set_parameter, nullptr, ExternCheck::finite(2));
    table->addFunction("getParameter", static_cast<Variable (*)(Property *, const Variable &)>(
                                           &property_get_parameter));
    table->addFunction("getParameter",
                       static_cast<Variable (*)(Property *, const Variable &, const Variable &)>(
                           &property_get_parameter));
    table->addFunction("setParameterInt", &Property::setParameterInt);
    table->addFunction("getParameterInt", &Property::getParameterInt);
    table->addFunction("getParameterIntMinValue", &Property::getParameterIntMinValue);
    table->addFunction("getParameterIntMaxValue", &Property::getParameterIntMaxValue);
    table->addFunction("setParameterFloat", &Property::setParameterFloat, nullptr, finite);
    table->addFunction("getParameterFloat", &Property::getParameterFloat);
    table->addFunction("getParameterFloatMinValue", &Property::getParameterFloatMinValue);
    table->addFunction("getParameterFloatMaxValue", &Property::getParameterFloatMaxValue);
    table->addFunction("setParameterDouble", &Property::setParameterDouble, nullptr, finite);
    table->addFunction("getParameterDouble", &Property::getParameterDouble);
    table->addFunction("getParameterDoubleMinValue", &Property::getParameterDoubleMinValue);
    table->addFunction("getParameterDoubleMaxValue", &Property::getParameterDoubleMaxValue);
    table->addFunction("getParameterSliderLog10", &Property::getParameterSliderLog10);
    table->addFunction("getParameterSliderMinExpand", &Property::getParameterSliderMinExpand);
    table->addFunction("getParameterSliderMaxExpand", &Property::getParameterSliderMaxExpand);
    table->addFunction("setParameterToggle", &Property::setParameterToggle);
    table->addFunction("getParameterToggle", &Property::getParameterToggle);
    table->addFunction("setParameterSwitch", &Property::setParameterSwitch);
    table->addFunction("getParameterSwitch", &Property::getParameterSwitch);
    table->addFunction("getParameterSwitchNumItems", &Property::getParameterSwitchNumItems);
    table->addFunction("getParameterSwitchItem", &Property::getParameterSwitchItem);
    table->addFunction("setParameterString", &Property::setParameterString);
    table->addFunction("getParameterString", &Property::getParameterString);
    table->addFunction("getParameterStringFile", &Property::getParameterStringFile);
    table->addFunction("setParameterColor", &Property::setParameterColor, nullptr, finite);
    table->addFunction("getParameterColor", &Property::getParameterColor);
    table->addFunction("setParameterVec3", &Property::setParameterVec3, nullptr, finite);
    table->addFunction("getParameterVec3", &Property::getParameterVec3);
    table->addFunction("setParameterVec4", &Property::setParameterVec4, nullptr, finite);
    table->addFunction("getParameterVec4", &Property::getParameterVec4);
    table->addFunction("saveState", &Property::saveState);
    table->addFunction("restoreState", &Property::restoreState);
}

} // namespace

void addGameExterns(Interpreter *interpreter) {
    propertyLibrary(interpreter);
    addExternConstants(interpreter, propertyConstants);
    auto *property = new ExternClass<Property>();
    property->setKeep([](const Property *) { return 1; });
    propertyRows(property);
    interpreter->addExternClass("Property", property);
    addPathClasses(interpreter);
}

/******************************************************************************\
*
* The obstacle query of engine.game
*
\******************************************************************************/

namespace {

Obstacle *gameIntersection(const vec3 &p0, const vec3 &p1, float radius, int mask,
                           const Vector<Node *> &exclude, int ret) {
    vec3 point;
    ObstacleBase *hit = WorldQueries(WorldSpatial::get())
                            .getObstacleIntersection(p0, p1, radius, mask, &exclude, &point);
    Obstacle *obstacle = dynamic_cast<Obstacle *>(hit);
    if (obstacle != nullptr) {
        Vector<Variable> &array = gameArray(ret);
        array.append(Variable());
        array.last()->setVec3(vec3(point.x, point.y, point.z));
    }
    return obstacle;
}

} // namespace

Obstacle *game_get_intersection(const vec3 &p0, const vec3 &p1, float radius, int mask, int ret) {
    gameEmptyArray(ret);
    return gameIntersection(p0, p1, radius, mask, GameNodeList(), ret);
}

// The result array is emptied before the exclusion list is read, as the call's order goes.
Obstacle *game_get_intersection(const vec3 &p0, const vec3 &p1, float radius, int mask, int exclude,
                                int ret) {
    gameEmptyArray(ret);
    GameNodeList nodes;
    gameReadNodes(exclude, nodes);
    return gameIntersection(p0, p1, radius, mask, nodes, ret);
}
