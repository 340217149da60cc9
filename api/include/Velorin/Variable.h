/* Velorin::Variable: a script value as the application holds it.
 *
 * A value carries one of the sixteen kinds of the script language, chosen by its type code:
 *   0 int, 1 long, 2 float, 3 double, 4 vec3, 5 vec4, 6 dvec3, 7 dvec4, 8 ivec3, 9 ivec4,
 *   10 mat4, 11 dmat4, 12 quat, 13 string, 14 user class object, 15 extern class object.
 * It is the currency of every exchange with scripts: arguments and results of script functions
 * and of the application's functions, array elements and script variables. The handle owns one
 * engine value (int 0 when made) and forwards every operation to it; copying a handle copies the
 * value. Engine values come from a pool of their own under a spin lock, so values may be made
 * and destroyed on any thread.
 *
 * Getters convert as the script language does (an int from a long, float or double, a string's
 * length; a float from any number; a vec3 from a dvec3) and throw otherwise. References they
 * return point into the value and stay valid until it changes or goes.
 *
 * Objects: a value can name a bound engine object of the interpreter that is current when it is
 * stored, and holds one reference to it. The exported handles Xml, Gui, Node, Image, Stream and
 * Controls go in and come out as handles (their TypeInfo carry the fixed ids below); getXml and
 * the like hand out a new handle that does not own the object, which the caller releases. A
 * value remembers the interpreter whose object ids it holds and gives its reference back there,
 * whichever interpreter is current then; if that interpreter is gone, the reference is dropped
 * and a warning logged.
 *
 * Errors: every failure throws its message text as a const char * (the text lives in one static
 * buffer, overwritten by the next error), for example
 * "Variable::getFloatSafe(): can't convert string to float\n". Operations on objects throw
 * "Velorin::Variable::<function>(): interpreter is NULL\n" when no interpreter is current.
 *
 * Rules of use:
 * - Catch const char * around calls that may fail.
 * - Objects, operators and descriptions on the main thread only; plain values on any thread.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"
#include "Velorin/String.h"

namespace Velorin {

class Controls;
class Gui;
class Image;
class Node;
class Stream;
class Xml;

// The identity of a type that a script binds: an id and the type's name.
struct TypeInfo {
    int id;
    const char *name;
};

class VELORIN_API Variable {
public:
    // The fixed ids of the exported handle types in TypeInfo.
    enum {
        XML_TYPE_ID = 0x70000000,
        GUI_TYPE_ID,
        NODE_TYPE_ID,
        IMAGE_TYPE_ID,
        STREAM_TYPE_ID,
        CONTROLS_TYPE_ID,
    };

    Variable();
    Variable(const Variable &v);
    Variable(int v);
    Variable(long long v);
    Variable(float v);
    Variable(double v);
    Variable(const vec3 &v);
    Variable(const vec4 &v);
    Variable(const dvec3 &v);
    Variable(const dvec4 &v);
    Variable(const ivec3 &v);
    Variable(const ivec4 &v);
    Variable(const mat4 &v);
    Variable(const dmat4 &v);
    Variable(const quat &v);
    Variable(const char *v);
    Variable(const char *class_name, void *object, int append = 0, int manage = 0);
    Variable(const TypeInfo &type, void *object, int append = 0, int manage = 0);
    ~Variable();

    Variable &operator=(const Variable &v);
    void set(const Variable &v);
    const Variable &get() const;
    int getType() const;

    void setInt(int v);
    int getInt() const;
    int isInt() const;
    void setLong(long long v);
    long long getLong() const;
    int isLong() const;
    void setFloat(float v);
    float getFloat() const;
    int isFloat() const;
    void setDouble(double v);
    double getDouble() const;
    int isDouble() const;
    void setVec3(const vec3 &v);
    const vec3 &getVec3() const;
    int isVec3() const;
    void setVec4(const vec4 &v);
    const vec4 &getVec4() const;
    int isVec4() const;
    void setDVec3(const dvec3 &v);
    const dvec3 &getDVec3() const;
    int isDVec3() const;
    void setDVec4(const dvec4 &v);
    const dvec4 &getDVec4() const;
    int isDVec4() const;
    void setIVec3(const ivec3 &v);
    const ivec3 &getIVec3() const;
    int isIVec3() const;
    void setIVec4(const ivec4 &v);
    const ivec4 &getIVec4() const;
    int isIVec4() const;
    void setMat4(const mat4 &v);
    const mat4 &getMat4() const;
    int isMat4() const;
    void setDMat4(const dmat4 &v);
    const dmat4 &getDMat4() const;
    int isDMat4() const;
    void setQuat(const quat &v);
    const quat &getQuat() const;
    int isQuat() const;
    // Int 0 gives a null pointer.
    void setString(const char *v);
    const char *getString() const;
    int isString() const;
    int isUserClass() const;

    // Bound engine objects. append hands the object to the script (which then owns it), manage
    // in addition deletes it with its last reference. Int 0 gives null.
    void setExternClassObject(const char *class_name, void *object, int append = 0,
                              int manage = 0);
    void setExternClassObject(const TypeInfo &type, void *object, int append = 0,
                              int manage = 0);
    void *getExternClassObject(const TypeInfo &type) const;
    TypeInfo getExternClassType() const;
    int isExternClass() const;

    void setXml(const Ptr<Xml> &xml, int append = 0, int manage = 0);
    Ptr<Xml> getXml() const;
    int isXml() const;
    void setGui(const Ptr<Gui> &gui, int append = 0, int manage = 0);
    Ptr<Gui> getGui() const;
    int isGui() const;
    void setNode(const Ptr<Node> &node, int append = 0, int manage = 0);
    Ptr<Node> getNode() const;
    int isNode() const;
    void setImage(const Ptr<Image> &image, int append = 0, int manage = 0);
    Ptr<Image> getImage() const;
    int isImage() const;
    void setStream(const Ptr<Stream> &stream, int append = 0, int manage = 0);
    Ptr<Stream> getStream() const;
    int isStream() const;
    void setControls(const Ptr<Controls> &controls, int append = 0, int manage = 0);
    Ptr<Controls> getControls() const;
    int isControls() const;

    // The kind's name (the class's for objects) and a one-line description ("int: 3").
    String getTypeName() const;
    String getTypeInfo() const;

    // The script language's operators: comparisons and the logical ones give int 1 or 0.
    int operator==(const Variable &v) const;
    int operator!=(const Variable &v) const;
    int operator<=(const Variable &v) const;
    int operator>=(const Variable &v) const;
    int operator<(const Variable &v) const;
    int operator>(const Variable &v) const;
    int operator&&(const Variable &v) const;
    int operator||(const Variable &v) const;
    Variable operator*(const Variable &v) const;
    Variable operator/(const Variable &v) const;
    Variable operator%(const Variable &v) const;
    Variable operator+(const Variable &v) const;
    Variable operator-(const Variable &v) const;
    Variable operator<<(const Variable &v) const;
    Variable operator>>(const Variable &v) const;
    Variable operator&(const Variable &v) const;
    Variable operator|(const Variable &v) const;
    Variable operator^(const Variable &v) const;

    // The library's own access to the engine value.
    VELORIN_LOCAL void *getInternal() const { return variable; }

private:
    void *variable;
};

} // namespace Velorin
