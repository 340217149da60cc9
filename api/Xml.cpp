/* Velorin::Xml over the engine's XML nodes: XmlInterface forwards every slot to the engine node
 * it holds; nodes made here come from the engine's pool of nodes.
 */

#include "api/Handle.h"
#include "api/XmlInterface.h"

#include "corelib/VectorStack.h"
#include "corelib/Xml.h"

#include "Velorin/Xml.h"

namespace Velorin {

namespace {

// Engine string arrays are copied element by element into the application's vector.
int xmlStringsOut(const ::Vector<::String> &strings, Vector<String> &dest) {
    // When the resize reports failure, the answer is 0 and no element is written.
    if (!dest.resize(strings.size()))
        return 0;
    for (int i = 0; i < strings.size(); i++)
        dest[i] = strings[i].get();
    return 1;
}

// Sizes the engine's array first, then assigns each element through its character pointer, as the
// application's and the engine's strings are different types.
void xmlStringsIn(const Vector<String> &src, ::Vector<::String> &strings) {
    strings.resize(src.size());
    for (int i = 0; i < src.size(); i++)
        strings[i] = src[i].get();
}

} // namespace

// Inside this namespace a plain Xml, String or Vector is the exported type, and a leading ::
// selects the engine's. The base class supplies internal, owned and the wrap, get, create and same
// helpers. The forwarding methods dereference internal directly, so they need a handle that holds
// a node.
class XmlInterface : public Handle<XmlInterface, Velorin::Xml, ::Xml> {
public:
    // The node found stays in the engine's tree: wrap puts a handle over it that does not own it,
    // and gives null when there is no node.
    Velorin::Xml *find(const char *path) override { return wrap(internal->find(path)); }
    Velorin::Xml *addChild(const char *name, const char *args) override {
        // The new child belongs to its parent node, so the handle returned is a non-owning one,
        // unlike that of removeChild.
        return wrap(internal->addChild(name, args));
    }
    // The detached node belongs to the new handle; the handle is made even when nothing was
    // found, over no node then.
    Velorin::Xml *removeChild(Velorin::Xml *xml) override {
        ::Xml *node = get(xml);
        ::Xml *removed = node ? internal->removeChild(node) : nullptr;
        // The nothrow form reports a failed allocation as null, which leaves the chance to free
        // the node already detached below.
        XmlInterface *handle = new (std::nothrow) XmlInterface();
        if (handle == nullptr) {
            // The node has left its parent and no handle took it, so it would leak if it were not
            // deleted here. Deleting null, when nothing was removed, does nothing.
            delete removed;
            return nullptr;
        }
        // wrap would leave owned at 0, and then nobody would free the detached node.
        handle->owned = 1;
        handle->internal = removed;
        return handle;
    }
    Velorin::Xml *getChild(const char *name) override { return wrap(internal->getChild(name)); }
    Velorin::Xml *getChild(int num) override {
        // The index is checked before the engine sees it: with 3 children, 0 to 2 give a handle,
        // while -1 and 3 give null.
        return num >= 0 && num < internal->getNumChilds() ? wrap(internal->getChild(num)) : nullptr;
    }
    int save(const char *name, int flags) override { return internal->save(name, flags); }
    // The subtree's text is returned as an exported String object, not as a bare pointer into an
    // engine string as getName does.
    String getSubTree(const char *name) override { return String(internal->getSubTree(name).get()); }
    String getFormattedSubTree(const char *name) override {
        return String(internal->getFormattedSubTree(name).get());
    }
    // No copy is made here, so the pointer is good only as long as the engine string it was taken
    // from.
    const char *getName() override { return internal->getName().get(); }
    const char *getArgName(int num) override {
        // An index outside the arguments gives null without asking the engine: with 2 arguments, 0
        // and 1 are passed on and 2 is not.
        return num >= 0 && num < internal->getNumArgs() ? internal->getArgName(num).get() : nullptr;
    }
    const char *getArgValue(int num) override { return internal->getArgValue(num).get(); }
    const char *getArg(const char *name) override { return internal->getArg(name).get(); }
    const char *getData() override { return internal->getData().get(); }
    int setStringArrayArg(const char *name, const Vector<String> &src) override {
        ::Vector<::String> strings;
        // The engine's setter takes its own array type, so the strings are converted into a local
        // array that lives just for this call.
        xmlStringsIn(src, strings);
        return internal->setStringArrayArg(name, strings);
    }
    int getStringArrayArg(const char *name, Vector<String> &dest) override {
        VectorStack<::String, 128> strings;
        // The order matters: dest is resized and filled only after the engine's getter has
        // succeeded, so a failed read leaves the caller's vector as it was. The && also turns the
        // result into 0 or 1, and a failed resize of dest gives 0 too.
        return internal->getStringArrayArg(name, strings) && xmlStringsOut(strings, dest);
    }
    int setStringArrayData(const Vector<String> &src) override {
        ::Vector<::String> strings;
        xmlStringsIn(src, strings);
        return internal->setStringArrayData(strings);
    }
    int getStringArrayData(Vector<String> &dest) override {
        VectorStack<::String, 128> strings;
        // Works as getStringArrayArg does, but on the node's data: dest is touched only when the
        // engine's read succeeds.
        return internal->getStringArrayData(strings) && xmlStringsOut(strings, dest);
    }

    // From here to the end of the class the calls pass their arguments on unchanged and return the
    // engine's answer as it is. Names, values and array sizes are not checked at this level, so a
    // new check or conversion for one of them has to be added in its own method.
    int parse(const char *text) override { return internal->parse(text); }
    int load(const char *name) override { return internal->load(name); }
    void clear() override { internal->clear(); }
    void printUnusedData(const char *name) override { internal->printUnusedData(name); }
    void setName(const char *name) override { internal->setName(name); }
    int isChild(const char *name) override { return internal->isChild(name); }
    int getNumChilds() override { return internal->getNumChilds(); }
    int isArg(const char *name) override { return internal->isArg(name); }
    int getNumArgs() override { return internal->getNumArgs(); }
    int setArg(const char *name, const char *value) override { return internal->setArg(name, value); }
    int setBoolArg(const char *name, int value) override { return internal->setBoolArg(name, value); }
    int getBoolArg(const char *name) override { return internal->getBoolArg(name); }
    int setIntArg(const char *name, int value) override { return internal->setIntArg(name, value); }
    int getIntArg(const char *name) override { return internal->getIntArg(name); }
    // The array forms hand pointer and size on together, and nothing here compares the two. The
    // caller must give a size that its array really has.
    int setIntArrayArg(const char *name, const int *src, int size) override { return internal->setIntArrayArg(name, src, size); }
    int getIntArrayArg(const char *name, int *dest, int size) override { return internal->getIntArrayArg(name, dest, size); }
    int setFloatArg(const char *name, float value) override { return internal->setFloatArg(name, value); }
    float getFloatArg(const char *name) override { return internal->getFloatArg(name); }
    int setFloatArrayArg(const char *name, const float *src, int size) override { return internal->setFloatArrayArg(name, src, size); }
    int getFloatArrayArg(const char *name, float *dest, int size) override { return internal->getFloatArrayArg(name, dest, size); }
    int setDoubleArg(const char *name, double value) override { return internal->setDoubleArg(name, value); }
    double getDoubleArg(const char *name) override { return internal->getDoubleArg(name); }
    int setDoubleArrayArg(const char *name, const double *src, int size) override { return internal->setDoubleArrayArg(name, src, size); }
    int getDoubleArrayArg(const char *name, double *dest, int size) override { return internal->getDoubleArrayArg(name, dest, size); }
    int setData(const char *data) override { return internal->setData(data); }
    int setRawData(const char *data) override { return internal->setRawData(data); }
    int setBoolData(int value) override { return internal->setBoolData(value); }
    int getBoolData() override { return internal->getBoolData(); }
    int setIntData(int value) override { return internal->setIntData(value); }
    int getIntData() override { return internal->getIntData(); }
    int setIntArrayData(const int *src, int size) override { return internal->setIntArrayData(src, size); }
    int getIntArrayData(int *dest, int size) override { return internal->getIntArrayData(dest, size); }
    int setFloatData(float value) override { return internal->setFloatData(value); }
    float getFloatData() override { return internal->getFloatData(); }
    int setFloatArrayData(const float *src, int size) override { return internal->setFloatArrayData(src, size); }
    int getFloatArrayData(float *dest, int size) override { return internal->getFloatArrayData(dest, size); }
    int setDoubleData(double value) override { return internal->setDoubleData(value); }
    double getDoubleData() override { return internal->getDoubleData(); }
    int setDoubleArrayData(const double *src, int size) override { return internal->setDoubleArrayData(src, size); }
    int getDoubleArrayData(double *dest, int size) override { return internal->getDoubleArrayData(dest, size); }
};

::Xml *XmlHandles::getEngine(const Velorin::Xml *handle) {
    return XmlInterface::get(handle);
}

// Makes a handle over the existing node, where create_xml makes a new node. The engine keeps the
// node, so it must outlive the use of this handle.
Velorin::Xml *XmlHandles::wrapEngine(::Xml *xml) {
    return XmlInterface::wrap(xml);
}

Xml::~Xml() = default;

Xml *Xml::create_xml() {
    return XmlInterface::create();
}
Xml *Xml::create_xml(const char *name, const char *args) {
    return XmlInterface::create(name, args);
}
// Passes the source node itself to create, so the new handle gets a node built from it. A null
// handle, or one over no node such as removeChild gives when it finds nothing, has no source, and
// the result is then a handle made as by create_xml without arguments.
Xml *Xml::create_xml(Ptr<Xml> xml) {
    ::Xml *source = XmlInterface::get(xml.get());
    return source ? XmlInterface::create(*source) : XmlInterface::create();
}
// Deletes the handle, and null is allowed. What happens to the node depends on owned: a handle
// from removeChild has its node to itself, while one from find or getChild refers to a node that
// stays in its tree.
void Xml::release(Xml *xml) {
    delete xml;
}

int operator==(const Xml &x0, const Xml &x1) {
    return XmlInterface::same(x0, x1);
}
// Negates the same test that == uses, so the two operators cannot disagree about a pair of
// handles.
int operator!=(const Xml &x0, const Xml &x1) {
    return !XmlInterface::same(x0, x1);
}

} // namespace Velorin
