/* What the material manager tests share: a folder of their own as the current directory, where
 * libraries are written by name; a manager; the log; and an object whose surfaces point at
 * library materials.
 */

#pragma once

#include "render/core/Material.h"
#include "tests/support/LogRecorder.h"
#include "world/MaterialManager.h"
#include "world/ObjectBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Surfaces that point at library materials or own private copies of them, which they delete
// when they let go of them.
class MaterialSurfaces : public ObjectBase {
public:
    explicit MaterialSurfaces(std::vector<Material *> surfaces, std::vector<bool> owned = {})
        : ObjectBase(OBJECT_DUMMY), surfaces(std::move(surfaces)), owned(std::move(owned)) {
        // Both parameters share their names with the members and have been moved from, so this->
        // is needed to reach the real lists. Flags that were not given become false: three
        // surfaces with {true} end up as true, false, false, and only the first is deleted here.
        this->owned.resize(this->surfaces.size());
    }
    // An owned entry that clearSurfaceMaterials() has let go of is null by now while its flag is
    // still true; deleting null does nothing, so no copy is freed twice.
    ~MaterialSurfaces() override {
        for (size_t i = 0; i < surfaces.size(); i++) {
            if (owned[i])
                delete surfaces[i];
        }
    }

    using ObjectBase::getProperty;
    using ObjectBase::isEnabled;

    int getNumSurfaces() const override { return int(surfaces.size()); }
    int isEnabled(int) const override { return 1; }
    int getIntersection(int) const override { return 0; }
    int getIntersectionMask(int) const override { return 0; }
    Material *getMaterial(int surface) const override { return surfaces[size_t(surface)]; }
    Property *getProperty(int) const override { return nullptr; }
    void clearSurfaceProperties(const Property *) override {}
    void clearSurfaceMaterials(const Material *material) override {
        for (size_t i = 0; i < surfaces.size(); i++) {
            Material *&surface = surfaces[i];
            // A surface matches when it shows the material itself or has it as direct parent, as a
            // private copy would; a grandchild of the material is left alone.
            if (surface == nullptr || (surface != material && surface->getParent() != material))
                continue;
            if (owned[i])
                delete surface;
            // The reference names the slot in the vector, so the surface becomes empty in place
            // and the count and the other surface numbers stay as they were.
            surface = nullptr;
        }
    }
    BodyBase *getBody() const override { return nullptr; }
    BodyRigidBase *getBodyRigid() const override { return nullptr; }

    std::vector<Material *> surfaces;
    std::vector<bool> owned;
};

// The current directory belongs to the whole process, so tests built on this cannot share a
// process with others running at the same time. A derived SetUp() has to call this one before it
// writes any file.
class MaterialManagerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velorin-materialmanager-XXXXXX";
        // mkdtemp() replaces the X characters inside the string itself, so pattern holds the real
        // folder name from here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        std::filesystem::create_directory(root + "data");
        // Read before the switch below, because TearDown() returns to this path.
        cwd = std::filesystem::current_path();
        std::filesystem::current_path(root);
    }
    void TearDown() override {
        // Leave the folder before deleting it, or the next test would start in a directory that no
        // longer exists.
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(root);
    }

    // A library file of the given material elements.
    static void write(const std::string &name, const std::string &materials,
                      const std::string &root_args = "version=\"1.10\"") {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when the caller loads it. Passing root_args replaces the default whole, version
        // included.
        std::ofstream(name, std::ios::binary)
            << "<materials " << root_args << ">\n" << materials << "</materials>\n";
    }
    static std::string material(const std::string &name, const std::string &parent = "",
                                const std::string &args = "") {
        std::string text = "<material name=\"" + name + "\"";
        if (!parent.empty())
            text += " parent=\"" + parent + "\"";
        // args goes in directly after the last quote, so it must bring its own leading space, as "
        // editable=\"0\"" does.
        return text + args + "/>\n";
    }

    // Every library with its materials in order, as "library: a b c".
    std::vector<std::string> contents() const { return contents(manager); }
    static std::vector<std::string> contents(const MaterialManager &manager) {
        std::vector<std::string> list;
        for (int i = 0; i < manager.getNumLibraries(); i++) {
            // Each material name adds the space before it, so an empty library reads "e:" with
            // nothing after the colon.
            std::string line = std::string(manager.getLibraryName(i)) + ":";
            for (int j = 0; j < manager.getNumMaterials(i); j++)
                line += std::string(" ") + manager.getMaterialName(i, j);
            list.push_back(line);
        }
        return list;
    }
    // The parent's name of every material, as "child<parent".
    std::vector<std::string> parents() const { return parents(manager); }
    static std::vector<std::string> parents(const MaterialManager &manager) {
        std::vector<std::string> list;
        for (int i = 0; i < manager.getNumLibraries(); i++) {
            for (int j = 0; j < manager.getNumMaterials(i); j++) {
                const Material *m = manager.getMaterial(i, j);
                // A root material has nothing after the sign, as in "base<".
                list.push_back(std::string(m->getName()) + "<" +
                               (m->getParent() != nullptr ? m->getParent()->getName() : ""));
            }
        }
        return list;
    }

    std::string root;
    std::filesystem::path cwd;
    // Declared before the manager, so it is built first and destroyed after it.
    LogRecorder log;
    MaterialManager manager;
};
