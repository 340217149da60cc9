/* Velorin::Xml: the engine's XML document nodes. Build, parse, load and save trees, and read or
 * write their arguments and data with typed accessors in the engine's formats.
 *
 * create_xml () makes an empty node, create_xml (name, args) a node with that name whose
 * argument text (name="value" pairs) is parsed, create_xml (xml) a copy of another node's tree;
 * the handle owns its node, and releasing it deletes the whole tree. Handles of children (find,
 * addChild, getChild) never own: a child dies with its root. removeChild looks for the node
 * behind xml anywhere below this one, detaches it and hands it back in a new handle that owns it
 * (over no node when nothing was found). Navigation misses give null.
 *
 * Texts: results point into the node and stay valid until it changes, but the two subtree
 * texts, which are new strings. String arrays come out in the given vector, resized to the
 * element count.
 *
 * Rules of use:
 * - Do not use a child's handle after its root is deleted; grabOwnership on the handle of a
 *   child still in its tree deletes it twice.
 * - Failures are the engine's: 0 results and messages in its log.
 * - One thread at a time per tree.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/String.h"
#include "Velorin/Vector.h"

namespace Velorin {

class VELORIN_API Xml {
public:
    virtual ~Xml();

    static Xml *create_xml();
    static Xml *create_xml(const char *name, const char *args);
    // The Ptr is released when the call returns.
    static Xml *create_xml(Ptr<Xml> xml);
    static void release(Xml *xml);

    virtual void releaseOwnership() = 0;
    virtual Xml *find(const char *path) = 0;
    virtual Xml *addChild(const char *name, const char *args) = 0;
    virtual Xml *removeChild(Xml *xml) = 0;
    virtual Xml *getChild(const char *name) = 0;
    virtual Xml *getChild(int num) = 0;
    virtual void grabOwnership() = 0;
    virtual int parse(const char *text) = 0;
    virtual int load(const char *name) = 0;
    virtual int save(const char *name, int flags) = 0;
    virtual void clear() = 0;
    virtual String getSubTree(const char *name) = 0;
    virtual String getFormattedSubTree(const char *name) = 0;
    virtual void printUnusedData(const char *name) = 0;
    virtual void setName(const char *name) = 0;
    virtual const char *getName() = 0;
    virtual int isChild(const char *name) = 0;
    virtual int getNumChilds() = 0;
    virtual int isArg(const char *name) = 0;
    virtual int getNumArgs() = 0;
    virtual const char *getArgName(int num) = 0;
    virtual const char *getArgValue(int num) = 0;
    virtual int setArg(const char *name, const char *value) = 0;
    virtual const char *getArg(const char *name) = 0;
    virtual int setBoolArg(const char *name, int value) = 0;
    virtual int getBoolArg(const char *name) = 0;
    virtual int setIntArg(const char *name, int value) = 0;
    virtual int getIntArg(const char *name) = 0;
    virtual int setIntArrayArg(const char *name, const int *src, int size) = 0;
    virtual int getIntArrayArg(const char *name, int *dest, int size) = 0;
    virtual int setFloatArg(const char *name, float value) = 0;
    virtual float getFloatArg(const char *name) = 0;
    virtual int setFloatArrayArg(const char *name, const float *src, int size) = 0;
    virtual int getFloatArrayArg(const char *name, float *dest, int size) = 0;
    virtual int setDoubleArg(const char *name, double value) = 0;
    virtual double getDoubleArg(const char *name) = 0;
    virtual int setDoubleArrayArg(const char *name, const double *src, int size) = 0;
    virtual int getDoubleArrayArg(const char *name, double *dest, int size) = 0;
    virtual int setStringArrayArg(const char *name, const Vector<String> &src) = 0;
    virtual int getStringArrayArg(const char *name, Vector<String> &dest) = 0;
    virtual int setData(const char *data) = 0;
    virtual int setRawData(const char *data) = 0;
    virtual const char *getData() = 0;
    virtual int setBoolData(int value) = 0;
    virtual int getBoolData() = 0;
    virtual int setIntData(int value) = 0;
    virtual int getIntData() = 0;
    virtual int setIntArrayData(const int *src, int size) = 0;
    virtual int getIntArrayData(int *dest, int size) = 0;
    virtual int setFloatData(float value) = 0;
    virtual float getFloatData() = 0;
    virtual int setFloatArrayData(const float *src, int size) = 0;
    virtual int getFloatArrayData(float *dest, int size) = 0;
    virtual int setDoubleData(double value) = 0;
    virtual double getDoubleData() = 0;
    virtual int setDoubleArrayData(const double *src, int size) = 0;
    virtual int getDoubleArrayData(double *dest, int size) = 0;
    virtual int setStringArrayData(const Vector<String> &src) = 0;
    virtual int getStringArrayData(Vector<String> &dest) = 0;
};

VELORIN_API int operator==(const Xml &x0, const Xml &x1);
VELORIN_API int operator!=(const Xml &x0, const Xml &x1);

} // namespace Velorin
