/* A physical node's element as the physical tests compare it: written without the node's id, so
 * that a node, its clone and a node loaded from its element write the same text.
 */

#pragma once

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "world/Node.h"

#include <gtest/gtest.h>

#include <string>

inline std::string physicalElement(const Node &node) {
    Editor::clearBuffers();
    Xml xml("node");
    EXPECT_TRUE(node.saveWorld(&xml));
    std::string text = xml.getSubTree().get();
    const size_t id = text.find(" id=\"");
    if (id != std::string::npos)
        text.erase(id, text.find('"', id + 5) + 1 - id);
    return text;
}
