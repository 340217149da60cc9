/* What the property tests share: a small stand-in for the property manager that loads the
 * property elements of a library text in order and finds parents by name, the sample library
 * most tests read from, and short forms of what a property writes.
 */

#pragma once

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "world/Property.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// "base" defines every kind of entry; "wall" overrides friction and intersection and adds a
// hidden parameter; "plain" defines nothing of its own.
inline const char *const SAMPLE_LIBRARY = R"(<properties version="1.00">
<property name="base">
	<state name="lit">1</state>
	<state name="mode" type="switch" items="off,low,high">1</state>
	<state name="glow" intersection="1">0</state>
	<parameter name="count" min="-5" max="10">3</parameter>
	<parameter name="friction" type="float">0.5</parameter>
	<parameter name="mass" type="double">2.5</parameter>
	<parameter name="visible" type="toggle">1</parameter>
	<parameter name="shape" type="switch" items="box,sphere">1</parameter>
	<parameter name="texture" type="string" flags="file">rock.png</parameter>
	<parameter name="tint" type="color">1 0.5 0.25 1</parameter>
	<parameter name="offset" type="vec3">1 2 3</parameter>
	<parameter name="plane" type="vec4">0 0 1 -2</parameter>
	<parameter name="debris" collision="0">4</parameter>
	<parameter name="sparks" mode="0 2" lit="1">2</parameter>
</property>
<property name="wall" parent="base">
	<options intersection="0"/>
	<parameter name="friction">0.75</parameter>
	<parameter name="rough" type="float" hidden="1">0.1</parameter>
</property>
<property name="plain" parent="wall"/>
</properties>)";

// Indices of the sample's parameters and states, the same at every level of its chains.
enum {
    COUNT,
    FRICTION,
    MASS,
    VISIBLE,
    SHAPE,
    TEXTURE,
    TINT,
    OFFSET,
    PLANE,
    DEBRIS,
    SPARKS,
    ROUGH,
};
enum { LIT, MODE, GLOW };

class PropertyLibrary : public PropertyFinder {
public:
    explicit PropertyLibrary(const char *text = SAMPLE_LIBRARY) { load(text); }
    ~PropertyLibrary() override {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            delete *it;
    }
    PropertyLibrary(const PropertyLibrary &) = delete;
    PropertyLibrary &operator=(const PropertyLibrary &) = delete;

    Property *findProperty(const char *name) override {
        auto it = names.find(name);
        return it != names.end() ? it->second : nullptr;
    }
    Property *operator[](const char *name) { return findProperty(name); }

    // Loads the property elements of the text in order; returns the result of each load. A
    // property that fails is deleted, as the manager does.
    std::vector<int> load(const char *text) {
        Xml xml;
        EXPECT_TRUE(xml.parse(text)) << text;
        return load(xml);
    }
    std::vector<int> load(const Xml &xml) {
        std::vector<int> results;
        for (int i = 0; i < xml.getNumChilds(); i++) {
            Property *property = new Property();
            results.push_back(property->load(xml.getChild(i), this));
            if (results.back()) {
                names[property->getName()] = property;
                order.push_back(property);
            } else {
                delete property;
            }
        }
        return results;
    }

    // The library as its file holds it: one element per property, in load order.
    void save(Xml &xml) const {
        for (const Property *property : order)
            property->save(xml.addChild("property"));
    }

private:
    std::map<std::string, Property *> names;
    std::vector<Property *> order;
};

// Instances are deleted at the end of the test like the nodes that own them.
class OwnedProperty {
public:
    explicit OwnedProperty(Property *library, const char *name = nullptr)
        : property(library->inherit(name)) {}
    ~OwnedProperty() { delete property; }
    OwnedProperty(const OwnedProperty &) = delete;
    OwnedProperty &operator=(const OwnedProperty &) = delete;

    Property *operator->() const { return property; }
    Property *get() const { return property; }

private:
    Property *property;
};

// The inline element the property writes into a node's element.
inline std::string worldText(const Property *property) {
    Xml xml("property");
    property->saveWorld(&xml);
    return xml.getSubTree().get();
}

inline std::string elementText(const Property *property) {
    Xml xml("property");
    property->save(&xml);
    return xml.getSubTree().get();
}

inline std::vector<unsigned char> stateBytes(const Property *property) {
    Buffer buffer;
    EXPECT_TRUE(property->saveState(buffer));
    return std::vector<unsigned char>(buffer.getData(), buffer.getData() + buffer.getSize());
}

inline int restore(Property *property, const std::vector<unsigned char> &bytes) {
    Buffer buffer;
    buffer.write(bytes.data(), 1, bytes.size());
    buffer.seekSet(0);
    return property->restoreState(buffer);
}

inline Xml parsed(const char *text) {
    Xml xml;
    EXPECT_TRUE(xml.parse(text)) << text;
    return xml;
}
