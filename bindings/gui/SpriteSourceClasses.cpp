// The script classes of the sprites that draw a source of their own, each derived from
// WidgetSprite: WidgetSpriteVideo (a video file, on its own clock or a sound's),
// WidgetSpriteShader (a material's post shader), WidgetSpriteMaterial (a material on a built-in
// mesh), WidgetSpriteViewport (the world from a camera) and WidgetSpriteNode (one node).
//
// The sources and materials they take stay their owners'; a getter gives them back as values
// the script does not own. The viewport and node sprites share their first 18 rows.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "gui/WidgetSpriteMaterial.h"
#include "gui/WidgetSpriteNode.h"
#include "gui/WidgetSpriteShader.h"
#include "gui/WidgetSpriteVideo.h"
#include "gui/WidgetSpriteViewport.h"
#include "image/Image.h"
#include "render/core/Material.h"
#include "script/Interpreter.h"
#include "sound/AmbientSource.h"
#include "sound/SoundSource.h"
#include "world/Node.h"

namespace {

void videoRows(ExternClass<WidgetSpriteVideo> *table) {
    using Video = WidgetSpriteVideo;
    addGuiConstructor<Video, const char *, int>(table, ",,1");
    table->addFunction("setLoop", &Video::setLoop);
    table->addFunction("getLoop", &Video::getLoop);
    table->addFunction("setYUV", &Video::setYUV);
    table->addFunction("getYUV", &Video::getYUV);
    table->addFunction("setVideoTime", &Video::setVideoTime);
    table->addFunction("getVideoTime", &Video::getVideoTime);
    table->addFunction("setSoundSource", &Video::setSoundSource);
    table->addFunction("getSoundSource", &Video::getSoundSource);
    table->addFunction("setAmbientSource", &Video::setAmbientSource);
    table->addFunction("getAmbientSource", &Video::getAmbientSource);
    table->addFunction("play", &Video::play);
    table->addFunction("stop", &Video::stop);
    table->addFunction("isPlaying", &Video::isPlaying);
    table->addFunction("isStopped", &Video::isStopped);
}

void shaderRows(ExternClass<WidgetSpriteShader> *table) {
    addGuiConstructor<WidgetSpriteShader, const char *>(table, ",0");
    table->addFunction("setMaterial", &WidgetSpriteShader::setMaterial);
    table->addFunction("getMaterial", &WidgetSpriteShader::getMaterial);
}

// The render texture's size and the camera, first in the material, viewport and node sprites.
template <class T>
void addTargetRows(ExternClass<T> *table) {
    table->addFunction("setTextureWidth", &T::setTextureWidth);
    table->addFunction("getTextureWidth", &T::getTextureWidth);
    table->addFunction("setTextureHeight", &T::setTextureHeight);
    table->addFunction("getTextureHeight", &T::getTextureHeight);
}

template <class T>
void addCameraRows(ExternClass<T> *table) {
    table->addFunction("setProjection", &T::setProjection);
    table->addFunction("getProjection", &T::getProjection);
    table->addFunction("setModelview", &T::setModelview);
    table->addFunction("getModelview", &T::getModelview);
}

void materialRows(ExternClass<WidgetSpriteMaterial> *table) {
    using Sprite = WidgetSpriteMaterial;
    addGuiConstructor<Sprite, int, int>(table);
    addTargetRows(table);
    addCameraRows(table);
    table->addFunction("setPrimitive", &Sprite::setPrimitive);
    table->addFunction("getPrimitive", &Sprite::getPrimitive);
    table->addFunction("setMaterial", &Sprite::setMaterial);
    table->addFunction("getMaterial", &Sprite::getMaterial);
    table->addFunction("renderImage", &Sprite::renderImage);
}

// The 18 rows the viewport and node sprites share, in their order.
template <class T>
void addViewportRows(ExternClass<T> *table) {
    addTargetRows(table);
    table->addFunction("setViewportMask", &T::setViewportMask);
    table->addFunction("getViewportMask", &T::getViewportMask);
    table->addFunction("setReflectionMask", &T::setReflectionMask);
    table->addFunction("getReflectionMask", &T::getReflectionMask);
    addCameraRows(table);
    table->addFunction("setMaterials", &T::setMaterials);
    table->addFunction("getMaterials", &T::getMaterials);
    table->addFunction("setIFps", &T::setIFps);
    table->addFunction("getIFps", &T::getIFps);
    table->addFunction("setShadows", &T::setShadows);
    table->addFunction("getShadows", &T::getShadows);
}

void viewportRows(ExternClass<WidgetSpriteViewport> *table) {
    addGuiConstructor<WidgetSpriteViewport, int, int>(table);
    addViewportRows(table);
    table->addFunction("renderImage", &WidgetSpriteViewport::renderImage);
}

void nodeRows(ExternClass<WidgetSpriteNode> *table) {
    addGuiConstructor<WidgetSpriteNode, int, int>(table);
    addViewportRows(table);
    table->addFunction("setNode", &WidgetSpriteNode::setNode);
    table->addFunction("getNode", &WidgetSpriteNode::getNode);
    table->addFunction("renderImage", &WidgetSpriteNode::renderImage);
}

} // namespace

void addSpriteSourceClasses(Interpreter *interpreter, ExternClassBase *sprite) {
    registerWidgetClass(interpreter, "WidgetSpriteVideo", sprite, &videoRows);
    registerWidgetClass(interpreter, "WidgetSpriteShader", sprite, &shaderRows);
    addSpriteMaterialConstants(interpreter);
    registerWidgetClass(interpreter, "WidgetSpriteMaterial", sprite, &materialRows);
    registerWidgetClass(interpreter, "WidgetSpriteViewport", sprite, &viewportRows);
    registerWidgetClass(interpreter, "WidgetSpriteNode", sprite, &nodeRows);
}
