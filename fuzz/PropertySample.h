/* The sample property library of the fuzz targets that need one: "base" defines states and
 * parameters of every type, "wall" inherits from it and overrides some. PropertySample loads
 * property elements in order and finds parents by name, as the property manager does.
 */

#pragma once

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "world/Property.h"

#include <map>
#include <string>
#include <vector>

inline const char *const PROPERTY_SAMPLE = R"(<properties version="1.00">
<property name="base">
	<state name="lit">1</state>
	<state name="mode" type="switch" items="off,low,high">1</state>
	<parameter name="count" min="-5" max="10">3</parameter>
	<parameter name="friction" type="float">0.5</parameter>
	<parameter name="mass" type="double">2.5</parameter>
	<parameter name="visible" type="toggle">1</parameter>
	<parameter name="shape" type="switch" items="box,sphere">1</parameter>
	<parameter name="texture" type="string" flags="file">rock.png</parameter>
	<parameter name="tint" type="color" collision="0">1 0.5 0.25 1</parameter>
	<parameter name="offset" type="vec3" mode="0 2">1 2 3</parameter>
	<parameter name="plane" type="vec4" lit="1">0 0 1 -2</parameter>
</property>
<property name="wall" parent="base">
	<options intersection="0"/>
	<parameter name="friction">0.75</parameter>
	<parameter name="rough" type="float">0.1</parameter>
</property>
</properties>)";

class PropertySample : public PropertyFinder {
public:
    PropertySample() {
        Xml xml;
        FUZZ_CHECK(xml.parse(PROPERTY_SAMPLE));
        FUZZ_CHECK(load(xml) == 2);
    }
    ~PropertySample() override {
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            delete *it;
        }
    }

    Property *findProperty(const char *name) override {
        auto it = names.find(name);
        return it != names.end() ? it->second : nullptr;
    }

    // Loads the property elements in order, as the property manager does; returns how many
    // loaded.
    int load(const Xml &xml) {
        int loaded = 0;
        for (int i = 0; i < xml.getNumChilds(); i++) {
            Property *property = new Property();
            if (!property->load(xml.getChild(i), this) || names.count(property->getName()) != 0) {
                delete property;
                continue;
            }
            names[property->getName()] = property;
            order.push_back(property);
            loaded++;
        }
        return loaded;
    }

    const std::vector<Property *> &properties() const { return order; }

private:
    std::map<std::string, Property *> names;
    std::vector<Property *> order;
};
