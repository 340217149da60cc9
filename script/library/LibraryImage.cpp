// The script class Image and its constants: the engine's Image, with the pixel methods bound
// through the functions below, which turn script colours (vec4: red, green, blue, alpha) into
// the engine's pixels and back, and choose the integer fetch or the filtered one by the types
// of the coordinates.
//
// The conversions are the engine's Image::vec4_to_pixel and pixel_to_vec4: 8- and 16-bit
// channels scale, truncate and clamp; half channels truncate and saturate at the largest half;
// a packed or compressed format raises the conversion's script error before anything is read
// or written.

#include "image/Image.h"
#include "script/ExternClass.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"
#include "script/library/LibraryFamilies.h"

#include <iterator>

namespace {

// Each row pairs a script name with the engine's value, and addImageClass registers them all. The
// default arguments of createMipmaps name IMAGE_FILTER_BOX as text, so renaming that row means
// changing that text as well.
const ExternConstantRow imageConstants[] = {
    {"IMAGE_2D", Image::IMAGE_2D},
    {"IMAGE_3D", Image::IMAGE_3D},
    {"IMAGE_CUBE", Image::IMAGE_CUBE},
    {"IMAGE_2D_ARRAY", Image::IMAGE_2D_ARRAY},
    {"IMAGE_FORMAT_R8", Image::IMAGE_FORMAT_R8},
    {"IMAGE_FORMAT_RG8", Image::IMAGE_FORMAT_RG8},
    {"IMAGE_FORMAT_RGB8", Image::IMAGE_FORMAT_RGB8},
    {"IMAGE_FORMAT_RGBA8", Image::IMAGE_FORMAT_RGBA8},
    {"IMAGE_FORMAT_R16", Image::IMAGE_FORMAT_R16},
    {"IMAGE_FORMAT_RG16", Image::IMAGE_FORMAT_RG16},
    {"IMAGE_FORMAT_RGB16", Image::IMAGE_FORMAT_RGB16},
    {"IMAGE_FORMAT_RGBA16", Image::IMAGE_FORMAT_RGBA16},
    {"IMAGE_FORMAT_R16F", Image::IMAGE_FORMAT_R16F},
    {"IMAGE_FORMAT_RG16F", Image::IMAGE_FORMAT_RG16F},
    {"IMAGE_FORMAT_RGB16F", Image::IMAGE_FORMAT_RGB16F},
    {"IMAGE_FORMAT_RGBA16F", Image::IMAGE_FORMAT_RGBA16F},
    {"IMAGE_FORMAT_R32F", Image::IMAGE_FORMAT_R32F},
    {"IMAGE_FORMAT_RG32F", Image::IMAGE_FORMAT_RG32F},
    {"IMAGE_FORMAT_RGB32F", Image::IMAGE_FORMAT_RGB32F},
    {"IMAGE_FORMAT_RGBA32F", Image::IMAGE_FORMAT_RGBA32F},
    {"IMAGE_FORMAT_R5G6B5", Image::IMAGE_FORMAT_R5G6B5},
    {"IMAGE_FORMAT_RGBA4", Image::IMAGE_FORMAT_RGBA4},
    {"IMAGE_FORMAT_RGB5A1", Image::IMAGE_FORMAT_RGB5A1},
    {"IMAGE_FORMAT_RGB10A2", Image::IMAGE_FORMAT_RGB10A2},
    {"IMAGE_FORMAT_DXT1", Image::IMAGE_FORMAT_DXT1},
    {"IMAGE_FORMAT_DXT3", Image::IMAGE_FORMAT_DXT3},
    {"IMAGE_FORMAT_DXT5", Image::IMAGE_FORMAT_DXT5},
    {"IMAGE_FORMAT_ATI1", Image::IMAGE_FORMAT_ATI1},
    {"IMAGE_FORMAT_ATI2", Image::IMAGE_FORMAT_ATI2},
    {"IMAGE_FORMAT_ETC1", Image::IMAGE_FORMAT_ETC1},
    {"IMAGE_FORMAT_ETC2", Image::IMAGE_FORMAT_ETC2},
    {"IMAGE_FORMAT_ETC5", Image::IMAGE_FORMAT_ETC5},
    {"IMAGE_FORMAT_EAC1", Image::IMAGE_FORMAT_EAC1},
    {"IMAGE_FORMAT_EAC2", Image::IMAGE_FORMAT_EAC2},
    {"IMAGE_FORMAT_ATC1", Image::IMAGE_FORMAT_ATC1},
    {"IMAGE_FORMAT_ATC3", Image::IMAGE_FORMAT_ATC3},
    {"IMAGE_FORMAT_ATC5", Image::IMAGE_FORMAT_ATC5},
    {"IMAGE_FORMAT_PVR4", Image::IMAGE_FORMAT_PVR4},
    {"IMAGE_FILTER_POINT", Image::IMAGE_FILTER_POINT},
    {"IMAGE_FILTER_BOX", Image::IMAGE_FILTER_BOX},
};

// copy(0) clears the image; copy(image) makes it a copy of the other one.
void copyImage(Image *image, const Image *source) {
    // The null case has to be caught before the assignment below, which dereferences source.
    if (source == nullptr) {
        image->clear();
    } else {
        *image = *source;
    }
}

// The colour is converted by the image that receives it, because the pixel's layout depends on
// that image's format; a pixel made by one image does not suit another of a different format. The
// conversion is an argument of the engine's call, so its script error comes before the write.
void set2D(Image *image, int x, int y, const vec4 &colour) {
    image->set2D(x, y, image->vec4_to_pixel(colour));
}
// Gathers the channels and goes through the vec4 form, so both forms convert alike. With the
// defaults bound in addPixelMethods, set2D(x,y) writes opaque black and set2D(x,y,1) writes opaque
// red.
void set2DRGBA(Image *image, int x, int y, float r, float g, float b, float a) {
    set2D(image, x, y, vec4(r, g, b, a));
}
// Works as set2D does, with z passed on unchanged to choose the slice.
void set3D(Image *image, int x, int y, int z, const vec4 &colour) {
    image->set3D(x, y, z, image->vec4_to_pixel(colour));
}
// Its defaults begin after z, so a call with only the three coordinates writes (0,0,0,1).
void set3DRGBA(Image *image, int x, int y, int z, float r, float g, float b, float a) {
    set3D(image, x, y, z, vec4(r, g, b, a));
}
// face travels beside the coordinates and plays no part in the colour conversion.
void setCube(Image *image, int x, int y, int face, const vec4 &colour) {
    image->setCube(x, y, face, image->vec4_to_pixel(colour));
}
// The channels follow face, so the first number after it is red.
void setCubeRGBA(Image *image, int x, int y, int face, float r, float g, float b, float a) {
    setCube(image, x, y, face, vec4(r, g, b, a));
}
// The colour is converted as for a plain 2D image; layer only tells the engine where to write.
void set2DArray(Image *image, int x, int y, int layer, const vec4 &colour) {
    image->set2DArray(x, y, layer, image->vec4_to_pixel(colour));
}
// Leaving out alpha gives 1, as in the other forms with separate channels.
void set2DArrayRGBA(Image *image, int x, int y, int layer, float r, float g, float b, float a) {
    set2DArray(image, x, y, layer, vec4(r, g, b, a));
}

// A packed or compressed image raises the conversion's script error before the engine's
// fetch logs a refusal of its own.
void checkPixelFormat(const Image *image) {
    // Converts a default pixel only for the error it may raise; the result is dropped, and no
    // texel of the image is read.
    image->pixel_to_vec4(Image::Pixel());
}

// Int coordinates fetch a texel, float ones sample at normalised coordinates; any other mix
// is the script error `error`, which names the coordinates' types.
template <class Read, class... Coordinates>
vec4 fetch(const Image *image, const char *error, Read read, const Coordinates &...c) {
    // This has to come first: in the returns below, read runs before the pixel_to_vec4 around it,
    // so the conversion's own error would arrive only after the fetch.
    checkPixelFormat(image);
    // All coordinates must share one type. get2D(3,4) takes this branch and get2D(0.5f,0.5f) the
    // next, while get2D(3,0.5f) matches neither. Long and double values are refused too, not
    // converted.
    if (((c.getType() == Variable::INT) && ...)) {
        // read is a generic lambda, so passing ints here and floats below is what selects the
        // engine's overload.
        return image->pixel_to_vec4(read(c.getInt()...));
    }
    if (((c.getType() == Variable::FLOAT) && ...)) {
        return image->pixel_to_vec4(read(c.getFloat()...));
    }
    // The temporary type names live until the call ends, so their pointers hold while the message
    // is built. error needs one %s per coordinate. No value is returned after this line, so the
    // function depends on script_error not returning.
    script_error(error, scriptTypeName(c).get()...);
}

// x and y stay Variables so that fetch can still see their types; a binding with int or float
// parameters would lose that choice.
vec4 get2D(const Image *image, const Variable &x, const Variable &y) {
    return fetch(
        image, "Image::get2D(): unknown type of arguments (%s,%s)\n",
        [image](auto u, auto v) { return image->get2D(u, v); }, x, y);
}
// With three coordinates the message has three %s, and z takes part in the type check like x and
// y.
vec4 get3D(const Image *image, const Variable &x, const Variable &y, const Variable &z) {
    return fetch(
        image, "Image::get3D(): unknown type of arguments (%s,%s,%s)\n",
        [image](auto u, auto v, auto w) { return image->get3D(u, v, w); }, x, y, z);
}
// face is a plain int captured by the lambda. It stays an index when x and y are floats, and it is
// neither type-checked by fetch nor named in the message.
vec4 getCube(const Image *image, const Variable &x, const Variable &y, int face) {
    return fetch(
        image, "Image::getCube(): unknown type of arguments (%s,%s)\n",
        [image, face](auto u, auto v) { return image->getCube(u, v, face); }, x, y);
}
// A direction has only one reading, so there is no choice of types and fetch is not used. The
// format check that fetch would make is therefore repeated here, ahead of the engine's call.
vec4 getCubeDirection(const Image *image, const vec3 &direction) {
    checkPixelFormat(image);
    return image->pixel_to_vec4(image->getCube(direction));
}
// layer is captured as face is in getCube: an integer index even for filtered coordinates.
vec4 get2DArray(const Image *image, const Variable &x, const Variable &y, int layer) {
    return fetch(
        image, "Image::get2DArray(): unknown type of arguments (%s,%s)\n",
        [image, layer](auto u, auto v) { return image->get2DArray(u, v, layer); }, x, y);
}

// The engine's overloads, each named by its signature.
using NameFunction = int (Image::*)(const char *);
using SkipFunction = int (Image::*)(const char *, int);
using ChannelCopy = int (Image::*)(const Image &, int, int);
using RectangleCopy = int (Image::*)(const Image &, int, int, int, int, int, int);

// A default string has one comma-separated field per argument, and an empty field marks an
// argument the script must give. For create2D, ",,,1,1,1" requires three arguments and sets the
// last three to 1. A change in an engine signature therefore needs its string changed too.
void addImageMethods(ExternClass<Image> *image) {
    image->addConstructor<>();
    image->addConstructor<const char *>();
    image->addFunction("create2D", &Image::create2D, ",,,1,1,1");
    image->addFunction("create3D", &Image::create3D, ",,,,1,1,1");
    image->addFunction("createCube", &Image::createCube, ",,,1,1,1");
    image->addFunction("create2DArray", &Image::create2DArray, ",,,,1,1,1");
    image->addFunction("info", &Image::info);
    // The engine overloads load, so a cast has to name the signature; a bare &Image::load would
    // not tell the compiler which one to bind.
    image->addFunction("load", static_cast<NameFunction>(&Image::load));
    image->addFunction("load", static_cast<SkipFunction>(&Image::load));
    image->addFunction("save", &Image::save, ",0.85f");
    image->addFunction("clear", &Image::clear);
    image->addFunction("isLoaded", &Image::isLoaded);
    image->addFunction("getType", &Image::getType);
    image->addFunction("getTypeName", &Image::getTypeName);
    image->addFunction("getFormat", &Image::getFormat);
    image->addFunction("getFormatName", &Image::getFormatName);
    image->addFunction("isRawFormat", &Image::isRawFormat);
    image->addFunction("isUCharFormat", &Image::isUCharFormat);
    image->addFunction("isUShortFormat", &Image::isUShortFormat);
    image->addFunction("isHalfFormat", &Image::isHalfFormat);
    image->addFunction("isFloatFormat", &Image::isFloatFormat);
    image->addFunction("isCombinedFormat", &Image::isCombinedFormat);
    image->addFunction("isCompressedFormat", &Image::isCompressedFormat);
    image->addFunction("getWidth", &Image::getWidth, "0");
    image->addFunction("getHeight", &Image::getHeight, "0");
    image->addFunction("getDepth", &Image::getDepth, "0");
    image->addFunction("getNumMipmaps", &Image::getNumMipmaps);
    image->addFunction("getNumLayers", &Image::getNumLayers);
    // Only the overload with two ints is bound here, picked by the cast.
    image->addFunction("set", static_cast<int (Image::*)(int, int)>(&Image::set));
    image->addFunction("swap", &Image::swap);
    // The three forms of copy differ in argument count: one image or 0, an image with two ints,
    // and an image with six ints.
    image->addFunction("copy", &copyImage);
    image->addFunction("copy", static_cast<ChannelCopy>(&Image::copy));
    image->addFunction("copy", static_cast<RectangleCopy>(&Image::copy));
    // Seven arguments are required; only the eighth has a default, 1.0.
    image->addFunction("blend", &Image::blend, ",,,,,,,1.0f");
    image->addFunction("resize", &Image::resize);
    image->addFunction("rotate", &Image::rotate);
    image->addFunction("blur", &Image::blur);
    image->addFunction("flipX", &Image::flipX);
    image->addFunction("flipY", &Image::flipY);
    image->addFunction("expand", &Image::expand);
    image->addFunction("normalize", &Image::normalize);
    image->addFunction("extrude", &Image::extrude);
    // Both arguments have defaults, so createMipmaps() uses the box filter and 1.0. The first is
    // written as a script constant from imageConstants.
    image->addFunction("createMipmaps", &Image::createMipmaps, "IMAGE_FILTER_BOX,1.0f");
    image->addFunction("convertToType", &Image::convertToType);
    image->addFunction("convertToFormat", &Image::convertToFormat);
    image->addFunction("decombine", &Image::decombine);
    image->addFunction("combine", &Image::combine, "-1");
    image->addFunction("decompress", &Image::decompress);
    image->addFunction("compress", &Image::compress, "-1");
}

// The vec4 and separate-channel forms share a name. set2D takes exactly three arguments in the
// first form and two to six in the second, so a call with three fits both by count and differs
// only in the type of the third.
void addPixelMethods(ExternClass<Image> *image) {
    image->addFunction("set2D", &set2D);
    image->addFunction("set2D", &set2DRGBA, ",,0,0,0,1");
    image->addFunction("get2D", &get2D);
    image->addFunction("set3D", &set3D);
    image->addFunction("set3D", &set3DRGBA, ",,,0,0,0,1");
    image->addFunction("get3D", &get3D);
    image->addFunction("setCube", &setCube);
    image->addFunction("setCube", &setCubeRGBA, ",,,0,0,0,1");
    image->addFunction("getCube", &getCube);
    // The two forms of getCube differ in count: x, y and face, or a single vec3.
    image->addFunction("getCube", &getCubeDirection);
    image->addFunction("set2DArray", &set2DArray);
    image->addFunction("set2DArray", &set2DArrayRGBA, ",,,0,0,0,1");
    image->addFunction("get2DArray", &get2DArray);
}

} // namespace

// Both helpers add to the same ExternClass, which reaches the interpreter only when complete. It
// is allocated here and not deleted here.
void addImageClass(Interpreter *interpreter) {
    addExternConstants(interpreter, imageConstants);
    auto *image = new ExternClass<Image>();
    addImageMethods(image);
    addPixelMethods(image);
    interpreter->addExternClass("Image", image);
}
