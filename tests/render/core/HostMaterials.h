/* Materials made from their content and found by name through the fake render host, as the
 * passes find their built-in materials.
 *
 * Rules of use: the owner keeps the materials until the host no longer hands them out; a
 * material added under a name already taken replaces the earlier one in the host.
 */

#pragma once

#include "corelib/Xml.h"
#include "render/core/Material.h"
#include "tests/render/core/RenderDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline Material &addHostMaterial(FakeHost &host, std::vector<std::unique_ptr<Material>> &owned,
                                 const char *name, const std::string &content) {
    Xml xml;
    std::string text = std::string("<material name=\"") + name + "\">" + content + "</material>";
    EXPECT_TRUE(xml.parse(text.c_str()));
    Material &material = *owned.emplace_back(std::make_unique<Material>());
    EXPECT_EQ(material.load(&xml), 1);
    host.materials[name] = &material;
    return material;
}
