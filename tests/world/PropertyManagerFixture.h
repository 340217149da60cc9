/* What the property manager tests share: a folder of their own as the current directory, where
 * libraries are written by name; a manager that nodes find their properties through; the log;
 * and an object whose surfaces point at library properties.
 */

#pragma once

#include "tests/support/LogRecorder.h"
#include "world/NodeWorld.h"
#include "world/ObjectBase.h"
#include "world/Property.h"
#include "world/PropertyManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Surfaces that point at library properties, as object surfaces do until they need their own
// values.
class SurfaceObject : public ObjectBase {
public:
    // The pointers are borrowed: nothing here deletes them, so the properties' owner must keep
    // them alive while the object reads them.
    explicit SurfaceObject(std::vector<Property *> surfaces)
        : ObjectBase(OBJECT_DUMMY), surfaces(std::move(surfaces)) {}

    using ObjectBase::getProperty;
    using ObjectBase::isEnabled;

    int getNumSurfaces() const override { return int(surfaces.size()); }
    int isEnabled(int) const override { return 1; }
    int getIntersection(int) const override { return 0; }
    int getIntersectionMask(int) const override { return 0; }
    Material *getMaterial(int) const override { return nullptr; }
    // The index must lie in 0 to getNumSurfaces() - 1; a negative one would turn into a huge
    // size_t.
    Property *getProperty(int surface) const override { return surfaces[size_t(surface)]; }
    // Matching slots become null but stay in place, so the surface count and the other indices
    // hold. The match covers the property itself and its direct children only: with surfaces
    // {puddle, mud} and puddle inheriting from wet, passing wet nulls slot 0 and keeps slot 1.
    // getParent() reads through each non-null slot, so those properties must still exist during
    // the call.
    void clearSurfaceProperties(const Property *property) override {
        for (Property *&surface : surfaces) {
            if (surface != nullptr && (surface == property || surface->getParent() == property))
                surface = nullptr;
        }
    }
    BodyBase *getBody() const override { return nullptr; }
    BodyRigidBase *getBodyRigid() const override { return nullptr; }

    std::vector<Property *> surfaces;
};

class PropertyManagerTest : public testing::Test, public NodeWorld {
protected:
    void SetUp() override {
        // mkdtemp() replaces the six X characters in place, so the name has to sit in a writable
        // string, which afterwards holds the real folder.
        std::string pattern = testing::TempDir() + "velorin-propertymanager-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        std::filesystem::create_directory(root + "data");
        // Saved before the switch, since TearDown() has to return here.
        cwd = std::filesystem::current_path();
        std::filesystem::current_path(root);
        NodeWorld::set(this);
    }
    // The process leaves the folder before it is deleted. The manager and the log are members, so
    // they outlive this call.
    void TearDown() override {
        NodeWorld::set(nullptr);
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(root);
    }

    Property *findProperty(const char *name) override { return manager.findProperty(name); }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }

    // A library file of the given property elements.
    static void write(const std::string &name, const std::string &properties,
                      const std::string &root_args = "version=\"1.00\"") {
        // The temporary stream closes at the end of the statement, so a load right after it reads
        // the whole file. A caller that passes root_args replaces the default and has to repeat
        // the version.
        std::ofstream(name, std::ios::binary)
            << "<properties " << root_args << ">\n" << properties << "</properties>\n";
    }
    // A file that can't be opened gives an empty string.
    static std::string read(const std::string &name) {
        std::ifstream file(name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // property("wet", "mud") gives <property name="wet" parent="mud"></property> and a newline.
    // The texts go in unescaped.
    static std::string property(const std::string &name, const std::string &parent = "",
                                const std::string &body = "") {
        std::string text = "<property name=\"" + name + "\"";
        if (!parent.empty())
            text += " parent=\"" + parent + "\"";
        return text + ">" + body + "</property>\n";
    }

    // The names of a library's properties, in its order.
    std::vector<std::string> names(int library) const {
        std::vector<std::string> list;
        for (int i = 0; i < manager.getNumProperties(library); i++)
            list.push_back(manager.getPropertyName(library, i));
        return list;
    }
    std::vector<std::string> libraryNames() const {
        std::vector<std::string> list;
        for (int i = 0; i < manager.getNumLibraries(); i++)
            list.push_back(manager.getLibraryName(i));
        return list;
    }
    std::vector<std::string> worldLibraries() const {
        std::vector<std::string> list;
        for (int i = 0; i < manager.getNumWorldLibraries(); i++)
            list.push_back(manager.getWorldLibraryName(i));
        return list;
    }

    std::string root;
    std::filesystem::path cwd;
    LogRecorder log;
    // Declared after the log, so it is destroyed first and the recorder exists for the manager's
    // whole life.
    PropertyManager manager;
};
