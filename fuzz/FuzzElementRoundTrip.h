/* The round trip of the node element fuzz targets: the text is loaded into a node that make
 * gives (a new object, owned here); an element that loads is written back, and the written
 * element loads into another new node once the first is gone (so that its id is free again) and
 * writes the very same text. use runs on the first node once it has loaded and been written.
 */

#pragma once

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"

#include <memory>
#include <string>
#include <type_traits>

template <class Type>
std::string fuzzElementText(const Type &node) {
    Xml xml("node");
    FUZZ_CHECK(node.saveWorld(&xml));
    return xml.getSubTree().get();
}

template <class Make, class Use>
void fuzzElementRoundTrip(const std::string &text, Make make, Use use) {
    using Type = std::remove_pointer_t<decltype(make())>;
    Xml xml;
    if (!xml.parse(text.c_str()))
        return;
    std::string first;
    {
        std::unique_ptr<Type> node(make());
        if (!node->loadWorld(&xml))
            return;
        first = fuzzElementText(*node);
        use(*node);
    }
    Xml written;
    FUZZ_CHECK(written.parse(first.c_str()));
    std::unique_ptr<Type> again(make());
    FUZZ_CHECK(again->loadWorld(&written));
    FUZZ_CHECK(fuzzElementText(*again) == first);
}
