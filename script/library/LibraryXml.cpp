// The script class Xml: the engine's document node bound for scripts, with the conversions the
// node itself does not offer (script arrays, vectors and matrices, children by number or name,
// the detached node of removeChild).

#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "corelib/Xml.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/library/LibraryFamilies.h"

namespace {

// Scripts pass the integer 0 as a null string; the node's operations take text. The string
// form of orEmpty is the library's own, brought in beside the form for other arguments.
template <class T>
T orEmpty(T value) {
    // Numbers and pointers to objects pass through unchanged, so one wrapper can send every
    // argument through orEmpty whatever its type.
    return value;
}
using ::orEmpty;

// A member of Xml called with its string arguments made safe.
template <auto Method>
struct TextSafe;

// The return and argument types are deduced from the member pointer, which gives call the shape of
// a plain function with the node as first parameter. Naming an overloaded member here needs a cast
// first, as for addChild.
template <class R, class... A, R (Xml::*Method)(A...)>
struct TextSafe<Method> {
    // Each argument picks its own form of orEmpty by its type: a text takes the library's form, an
    // int or a node pointer the template above.
    static R call(Xml *xml, A... args) { return (xml->*Method)(orEmpty(args)...); }
};

// A pointer to a const member is a different type from a pointer to a non-const one, so getters
// need this second specialization.
template <class R, class... A, R (Xml::*Method)(A...) const>
struct TextSafe<Method> {
    static R call(Xml *xml, A... args) { return (xml->*Method)(orEmpty(args)...); }
};

// Children and arguments by number: the node itself does not check the number.
void xmlCheckNumber(int number, int count, const char *error) {
    // With a count of 3 the numbers 0 to 2 pass, while -1 and 3 raise the error; a count of 0
    // rejects every number.
    if (number < 0 || number >= count) {
        // The callers go straight on to use the number, so they rely on script_error not coming
        // back. The message goes through "%s" so that a percent sign in it would not be read as a
        // format.
        script_error("%s", error);
    }
}

// One script function serves both lookups: the type of the script value decides between child
// number and child name. Only the number is range checked here; a name goes to the node as it is.
Xml *getChild(Xml *xml, const Variable &value) {
    if (value.getType() == Variable::INT) {
        xmlCheckNumber(value.getInt(), xml->getNumChilds(), "Xml::getChild(): bad child number\n");
        return xml->getChild(value.getInt());
    }
    if (value.getType() == Variable::STRING) {
        return xml->getChild(value.getString().get());
    }
    // No return follows, so this function too depends on script_error leaving it by another way
    // than returning.
    script_error("Xml::getChild(): unknown type of argument (%s)\n", scriptTypeName(value).get());
}

// The detached subtree belongs to the script from now on, and dies with its last reference.
Variable removeChild(Xml *xml, Xml *child) {
    Variable ret;
    // A null child never reaches the node; the script then gets the default Variable, as it does
    // when the node returns null.
    Xml *removed = child != nullptr ? xml->removeChild(child) : nullptr;
    if (removed != nullptr) {
        ret.setExternClassObject(classTypeInfo<Xml>(), removed, 1, 1);
    }
    return ret;
}

String getArgName(Xml *xml, int number) {
    xmlCheckNumber(number, xml->getNumArgs(), "Xml::getArgName(): bad argument number\n");
    return xml->getArgName(number);
}

String getArgValue(Xml *xml, int number) {
    xmlCheckNumber(number, xml->getNumArgs(), "Xml::getArgValue(): bad argument number\n");
    return xml->getArgValue(number);
}

// Script arrays to and from the node's texts. Setters convert every element first (a value that
// does not convert raises its error and sets nothing); getters give the array what they read.
void collect(int id, Vector<int> &values) {
    // Values are appended, not replaced, so the caller has to pass an empty vector. The overload
    // is chosen by the vector's element type, which lets the array templates below be written once
    // for all four types.
    for (const Variable &v : Interpreter::get()->getArrayVector(id)) {
        values.append(v.getIntSafe());
    }
}
void collect(int id, Vector<float> &values) {
    for (const Variable &v : Interpreter::get()->getArrayVector(id)) {
        values.append(v.getFloatSafe());
    }
}
void collect(int id, Vector<double> &values) {
    for (const Variable &v : Interpreter::get()->getArrayVector(id)) {
        values.append(v.getDoubleSafe());
    }
}
void collect(int id, Vector<String> &values) {
    for (const Variable &v : Interpreter::get()->getArrayVector(id)) {
        values.append(String(v.getStringSafe()));
    }
}

// These overloads fix the script type of each element by its C++ type, so a float array comes back
// to the script as floats, not doubles.
void xmlStore(Variable &v, int value) {
    v.setInt(value);
}
void xmlStore(Variable &v, float value) {
    v.setFloat(value);
}
void xmlStore(Variable &v, double value) {
    v.setDouble(value);
}
void xmlStore(Variable &v, const String &value) {
    v.setString(value);
}

// Makes the script array exactly as long as the result: an array of 5 elements that receives 3
// values ends with 3, and an empty result empties it. The node's return value is passed through
// without being looked at, so the array is rewritten whatever it says.
template <class T>
int deliver(int id, const Vector<T> &values, int ret) {
    Vector<Variable> &array = Interpreter::get()->getArrayVector(id);
    array.resize(values.size());
    for (int i = 0; i < values.size(); i++) {
        xmlStore(array[i], values[i]);
    }
    return ret;
}

// The node has two forms of the array setters, one taking a Vector and one a pointer with a count.
// The type of the Set parameter selects the Vector form when a bare name such as
// &Xml::setIntArrayArg is given.
template <class T, int (Xml::*Set)(const char *, const Vector<T> &)>
int setArrayArg(Xml *xml, const char *name, int id) {
    VectorStack<T, 128> values;
    collect(id, values);
    return (xml->*Set)(orEmpty(name), values);
}

template <class T, int (Xml::*Get)(const char *, Vector<T> &) const>
int getArrayArg(Xml *xml, const char *name, int id) {
    // A fresh vector, not the script array, receives the values; the array's earlier contents play
    // no part in the read.
    VectorStack<T, 128> values;
    int ret = (xml->*Get)(orEmpty(name), values);
    return deliver(id, values, ret);
}

// The data form has no name, so there is no text to guard; the rest follows setArrayArg.
template <class T, int (Xml::*Set)(const Vector<T> &)>
int setArrayData(Xml *xml, int id) {
    VectorStack<T, 128> values;
    collect(id, values);
    return (xml->*Set)(values);
}

template <class T, int (Xml::*Get)(Vector<T> &) const>
int getArrayData(Xml *xml, int id) {
    VectorStack<T, 128> values;
    int ret = (xml->*Get)(values);
    return deliver(id, values, ret);
}

// The node's fixed-count array texts by component type.
template <class S>
struct FixedArrays;

// The declared pointer types select the pointer-and-count overloads here. The primary template has
// no body, so a vector with any other component type fails to compile instead of going through a
// conversion.
template <>
struct FixedArrays<int> {
    static constexpr int (Xml::*setArg)(const char *, const int *, int) = &Xml::setIntArrayArg;
    static constexpr int (Xml::*getArg)(const char *, int *, int) const = &Xml::getIntArrayArg;
    static constexpr int (Xml::*setData)(const int *, int) = &Xml::setIntArrayData;
    static constexpr int (Xml::*getData)(int *, int) const = &Xml::getIntArrayData;
};

template <>
struct FixedArrays<float> {
    static constexpr int (Xml::*setArg)(const char *, const float *, int) =
        &Xml::setFloatArrayArg;
    static constexpr int (Xml::*getArg)(const char *, float *, int) const =
        &Xml::getFloatArrayArg;
    static constexpr int (Xml::*setData)(const float *, int) = &Xml::setFloatArrayData;
    static constexpr int (Xml::*getData)(float *, int) const = &Xml::getFloatArrayData;
};

// Used for dvec3 and dvec4 only: a dmat4 stores fewer numbers than its text holds and has its own
// functions below.
template <>
struct FixedArrays<double> {
    static constexpr int (Xml::*setArg)(const char *, const double *, int) =
        &Xml::setDoubleArrayArg;
    static constexpr int (Xml::*getArg)(const char *, double *, int) const =
        &Xml::getDoubleArrayArg;
    static constexpr int (Xml::*setData)(const double *, int) = &Xml::setDoubleArrayData;
    static constexpr int (Xml::*getData)(double *, int) const = &Xml::getDoubleArrayData;
};

// Vectors, quaternions and mat4 as N numbers; components the text does not hold stay 0.
template <class V, class S, int N>
int setVectorArg(Xml *xml, const char *name, const V &value) {
    // N must equal the number of components V really has, since the node is told to read that many
    // numbers from the pointer.
    return (xml->*FixedArrays<S>::setArg)(orEmpty(name), components(value), N);
}

template <class V, class S, int N>
V getVectorArg(Xml *xml, const char *name) {
    // The getter's int result is dropped and only the vector goes back, so a script that must tell
    // a missing argument from a zero one has to ask isArg.
    V value;
    (xml->*FixedArrays<S>::getArg)(orEmpty(name), components(value), N);
    return value;
}

template <class V, class S, int N>
int setVectorData(Xml *xml, const V &value) {
    return (xml->*FixedArrays<S>::setData)(components(value), N);
}

template <class V, class S, int N>
V getVectorData(Xml *xml) {
    V value;
    (xml->*FixedArrays<S>::getData)(components(value), N);
    return value;
}

// A dmat4 is written as the 16 numbers of a 4 x 4 matrix (its implied last row included), each
// stored value with six significant digits.
StringStack<256> xmlDmat4Text(const dmat4 &m) {
    // The 12 stored numbers lie column by column, three to a column, so column c starts at v[3 *
    // c]. Each column gets its fourth number added: 0 for the first three, 1 for the last.
    const double *v = m.mat;
    // The longest number in this format, such as -1.23457e-308, has 13 characters: 12 of them, 4
    // single digits and 15 spaces make 175, which fits the 256. A value of 1234567 is written as
    // 1.23457e+06 and reads back as 1234570.
    return String::format("%lg %lg %lg %g %lg %lg %lg %g %lg %lg %lg %g %lg %lg %lg %g", v[0], v[1],
                          v[2], 0.0, v[3], v[4], v[5], 0.0, v[6], v[7], v[8], 0.0, v[9], v[10],
                          v[11], 1.0);
}

// Reads back the 16 numbers of xmlDmat4Text; the implied last row is skipped.
dmat4 dmat4FromTokens(const Vector<String> &tokens, const Xml *xml, const char *method) {
    dmat4 ret;
    // No tokens at all gives the default matrix without a log entry; only a text with a wrong
    // count is reported.
    if (tokens.size() == 0) {
        return ret;
    }
    // A wrong count yields the default matrix as a whole, never a partly filled one. The method
    // name serves only this message.
    if (tokens.size() != 16) {
        Log::error("Xml::%s(): can't read array elements in \"%s\" node\n", method,
                   xml->getName().get());
        return ret;
    }
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 3; row++) {
            // The text has four tokens to a column and the matrix three: column 3, row 1 takes
            // token 13 into mat[10]. Tokens 3, 7, 11 and 15 are passed over without a check of
            // their values.
            ret.mat[column * 3 + row] = String::atod(tokens[column * 4 + row].get());
        }
    }
    return ret;
}

int setDMat4Arg(Xml *xml, const char *name, const dmat4 &value) {
    // The temporary text lives until the end of this statement, so the pointer from get() stays
    // valid throughout the setArg call.
    return xml->setArg(orEmpty(name), xmlDmat4Text(value).get());
}

dmat4 getDMat4Arg(Xml *xml, const char *name) {
    // Reading strings rather than doubles lets the count be checked before anything is converted;
    // the count of tokens, not the node's return value, decides the outcome.
    VectorStack<String, 16> tokens;
    xml->getStringArrayArg(orEmpty(name), tokens);
    return dmat4FromTokens(tokens, xml, "getDMat4Arg");
}

int setDMat4Data(Xml *xml, const dmat4 &value) {
    return xml->setData(xmlDmat4Text(value).get());
}

dmat4 getDMat4Data(Xml *xml) {
    VectorStack<String, 16> tokens;
    xml->getStringArrayData(tokens);
    return dmat4FromTokens(tokens, xml, "getDMat4Data");
}

// The vector and matrix forms of arguments (Arg) or data (Data), in their registration order.
class XmlMethods {
public:
    // The class object is borrowed: this helper neither deletes it nor hands it to the
    // interpreter.
    explicit XmlMethods(ExternClass<Xml> *xml) : xml(xml) {}

    template <class F>
    void add(const char *name, F function, const char *info = nullptr) {
        xml->addFunction(name, function, info);
    }
    // Builds both names from the parts: "Int" and "Arg" give setIntArg and getIntArg, and an empty
    // kind gives setArg and getArg. The same info goes to both, so the two functions must take
    // matching script arguments where it is given.
    template <class F, class G>
    void pair(const char *kind, const char *form, F set, G get, const char *info = nullptr) {
        add(String::format("set%s%s", kind, form).get(), set, info);
        add(String::format("get%s%s", kind, form).get(), get, info);
    }
    void vectorArgs() {
        vectorArg<vec3, float, 3>("Vec3");
        vectorArg<vec4, float, 4>("Vec4");
        vectorArg<dvec3, double, 3>("DVec3");
        vectorArg<dvec4, double, 4>("DVec4");
        vectorArg<ivec3, int, 3>("IVec3");
        vectorArg<ivec4, int, 4>("IVec4");
        vectorArg<mat4, float, 16>("Mat4");
        // The FixedArrays route would treat the 12 stored numbers as the whole matrix, so the
        // functions that write and read 16 are bound instead.
        pair("DMat4", "Arg", &setDMat4Arg, &getDMat4Arg);
        vectorArg<quat, float, 4>("Quat");
    }
    void vectorData() {
        vectorData<vec3, float, 3>("Vec3");
        vectorData<vec4, float, 4>("Vec4");
        vectorData<dvec3, double, 3>("DVec3");
        vectorData<dvec4, double, 4>("DVec4");
        vectorData<ivec3, int, 3>("IVec3");
        vectorData<ivec4, int, 4>("IVec4");
        vectorData<mat4, float, 16>("Mat4");
        pair("DMat4", "Data", &setDMat4Data, &getDMat4Data);
        vectorData<quat, float, 4>("Quat");
    }

private:
    // The three template arguments must agree with each other: component type S and count N
    // describe the storage of V, and nothing here checks them.
    template <class V, class S, int N>
    void vectorArg(const char *kind) {
        pair(kind, "Arg", &setVectorArg<V, S, N>, &getVectorArg<V, S, N>);
    }
    // Shares its name with the public vectorData, which takes no arguments; the explicit template
    // arguments in the calls there select this one.
    template <class V, class S, int N>
    void vectorData(const char *kind) {
        pair(kind, "Data", &setVectorData<V, S, N>, &getVectorData<V, S, N>);
    }

    ExternClass<Xml> *xml;
};

// Methods that take text go through TextSafe, while those without arguments are bound directly.
// removeChild and getChild are the functions of this namespace, not the node's own, so that
// ownership and number checks apply.
void addTreeMethods(XmlMethods &m) {
    m.add("parse", &TextSafe<&Xml::parse>::call);
    m.add("load", &TextSafe<&Xml::load>::call);
    m.add("save", &TextSafe<&Xml::save>::call, ",0");
    m.add("clear", &Xml::clear);
    m.add("find", &TextSafe<&Xml::find>::call);
    // addChild is overloaded, so the cast has to name the form with two texts before it can be a
    // template argument.
    m.add("addChild",
          &TextSafe<static_cast<Xml *(Xml::*)(const char *, const char *)>(&Xml::addChild)>::call,
          ",0");
    m.add("removeChild", &removeChild);
    m.add("setName", &TextSafe<&Xml::setName>::call);
    m.add("getName", &Xml::getName);
    m.add("isChild", &TextSafe<&Xml::isChild>::call);
    m.add("getNumChilds", &Xml::getNumChilds);
    m.add("getChild", &getChild);
    // The path is handed on as it comes, null included, unlike the texts of the TextSafe methods.
    // The plus sign turns the lambda into a plain function pointer, and the result is given to the
    // script as a String.
    m.add("getSubTree", +[](Xml *xml, const char *path) { return String(xml->getSubTree(path)); },
          "0");
    m.add("getFormattedSubTree",
          +[](Xml *xml, const char *path) { return String(xml->getFormattedSubTree(path)); },
          "0");
    m.add("printUnusedData", &TextSafe<&Xml::printUnusedData>::call);
}

void addArgMethods(XmlMethods &m) {
    m.add("isArg", &TextSafe<&Xml::isArg>::call);
    m.add("getNumArgs", &Xml::getNumArgs);
    m.add("getArgName", &getArgName);
    m.add("getArgValue", &getArgValue);
    m.pair("", "Arg", &TextSafe<&Xml::setArg>::call, &TextSafe<&Xml::getArg>::call);
    m.pair("Bool", "Arg", &TextSafe<&Xml::setBoolArg>::call, &TextSafe<&Xml::getBoolArg>::call);
    m.pair("Int", "Arg", &TextSafe<&Xml::setIntArg>::call, &TextSafe<&Xml::getIntArg>::call);
    // The info text has a slot for each script argument, separated by commas: the array id comes
    // second here, after the name, hence the leading comma. The data forms take the id alone and
    // use "[]".
    m.pair("IntArray", "Arg", &setArrayArg<int, &Xml::setIntArrayArg>,
           &getArrayArg<int, &Xml::getIntArrayArg>, ",[]");
    m.pair("Float", "Arg", &TextSafe<&Xml::setFloatArg>::call,
           &TextSafe<&Xml::getFloatArg>::call);
    m.pair("FloatArray", "Arg", &setArrayArg<float, &Xml::setFloatArrayArg>,
           &getArrayArg<float, &Xml::getFloatArrayArg>, ",[]");
    m.pair("Double", "Arg", &TextSafe<&Xml::setDoubleArg>::call,
           &TextSafe<&Xml::getDoubleArg>::call);
    m.pair("DoubleArray", "Arg", &setArrayArg<double, &Xml::setDoubleArrayArg>,
           &getArrayArg<double, &Xml::getDoubleArrayArg>, ",[]");
    m.vectorArgs();
    m.pair("StringArray", "Arg", &setArrayArg<String, &Xml::setStringArrayArg>,
           &getArrayArg<String, &Xml::getStringArrayArg>, ",[]");
}

void addDataMethods(XmlMethods &m) {
    m.add("setData", &TextSafe<&Xml::setData>::call);
    m.add("setRawData", &TextSafe<&Xml::setRawData>::call);
    m.add("getData", &Xml::getData);
    // The scalar data setters take no text, so they need no TextSafe; setData and setRawData above
    // do.
    m.pair("Bool", "Data", &Xml::setBoolData, &Xml::getBoolData);
    m.pair("Int", "Data", &Xml::setIntData, &Xml::getIntData);
    m.pair("IntArray", "Data", &setArrayData<int, &Xml::setIntArrayData>,
           &getArrayData<int, &Xml::getIntArrayData>, "[]");
    m.pair("Float", "Data", &Xml::setFloatData, &Xml::getFloatData);
    m.pair("FloatArray", "Data", &setArrayData<float, &Xml::setFloatArrayData>,
           &getArrayData<float, &Xml::getFloatArrayData>, "[]");
    m.pair("Double", "Data", &Xml::setDoubleData, &Xml::getDoubleData);
    m.pair("DoubleArray", "Data", &setArrayData<double, &Xml::setDoubleArrayData>,
           &getArrayData<double, &Xml::getDoubleArrayData>, "[]");
    m.vectorData();
    m.pair("StringArray", "Data", &setArrayData<String, &Xml::setStringArrayData>,
           &getArrayData<String, &Xml::getStringArrayData>, "[]");
}

} // namespace

// The class is filled completely before it is handed to the interpreter, and nothing here deletes
// it afterwards.
void addXmlClass(Interpreter *interpreter) {
    auto *xml = new ExternClass<Xml>();
    xml->addConstructor<>();
    // A null name becomes an empty one, while null args reach the Xml constructor unchanged.
    xml->addConstructor(
        +[](const char *name, const char *args) { return new Xml(orEmpty(name), args); }, ",0");
    XmlMethods methods(xml);
    addTreeMethods(methods);
    addArgMethods(methods);
    addDataMethods(methods);
    interpreter->addExternClass("Xml", xml);
}
