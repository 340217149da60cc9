/* XmlHandles: the library's way into the hidden class of Velorin::Xml (api/Xml.cpp) from the
 * other families: the engine node behind a handle (null for null) and a new handle over a node
 * the engine keeps (owned 0; null for null).
 */

#pragma once

class Xml;

namespace Velorin {

class Xml;

struct XmlHandles {
    static ::Xml *getEngine(const Velorin::Xml *handle);
    static Velorin::Xml *wrapEngine(::Xml *xml);
};

} // namespace Velorin
