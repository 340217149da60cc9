/* ScriptedFrame: one steady frame of the passes as the frame-texture tests and benchmarks play
 * it. Every pool is asked for its objects at fixed sizes (one texture given back early and
 * taken again), a reflection and a procedural texture are rendered again into the textures
 * their record and stamp keep, an occlusion query is issued and read, then the frame ends and
 * the frame number moves on.
 *
 * Rules of use: run it on a render whose creators make objects; the frame number is the
 * engine's (engine_globals.frame), which the fixture saves and restores.
 */

#pragma once

#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/resources/Texture.h"

class ScriptedFrame {
public:
    void run(Render &r) {
        r.beginFrame();
        deferred(r);
        post(r);
        shadows(r);
        reflections(r);
        r.getQuery(this);
        r.getDynamicMesh();
        r.getQueryResult(this);
        r.addDips(3);
        r.endFrame();
        engine_globals.frame++;
    }

    int width = 1280;
    int height = 720;

private:
    void deferred(Render &r) {
        r.getTextureDeferred(width, height);
        r.getTextureDeferredVelocity(width, height);
        r.getTextureDeferredAuxiliary(width, height);
        r.getTextureDeferredRefraction(width, height);
        r.getTextureDeferredAmbient(width / 2, height / 2);
        r.getTextureDeferredLight(width, height);
        r.releaseTextureRender(r.getTextureRenderDeferred(width, height));
        r.getTextureRenderDeferred(width, height);
        r.getTextureScreen(width, height);
        r.getTextureRenderScreen(width, height);
        r.getTextureTransparent(width, height);
    }
    void post(Render &r) {
        r.getTextureOcclusionSample(width / 2, height / 2);
        r.getTextureOcclusionAmbient(width / 2, height / 2);
        r.getTextureOcclusionLight(width / 2, height / 2);
        r.getTextureVolumetric(width / 4, height / 4);
        Texture *glow = r.getTextureGlow(width / 2, height / 2);
        r.getTextureGlow(width / 2, height / 2);
        r.releaseTexture(glow);
        r.getTextureGlow(width / 2, height / 2);
        r.getTextureDOF(width / 2, height / 2);
        r.getTextureHDR(width / 4, height / 4);
        r.getTextureHDRLuminancePrevious(1, 1);
        r.getTextureHDRLuminance(1, 1);
        r.getTextureRenderPost(width, height);
    }
    void shadows(Render &r) {
        r.getTextureRenderShadowDepthOmni(r.getTextureShadowDepthOmni(r.getShadowSizeOmni(-1)));
        r.getTextureRenderShadowDepthProj(r.getTextureShadowDepthProj(r.getShadowSizeProj(0)));
        r.getTextureRenderShadowColorOmni(r.getTextureShadowColorOmni(r.getShadowSizeOmni(0)));
        r.getTextureRenderShadowColorProj(r.getTextureShadowColorProj(r.getShadowSizeProj(0)));
    }
    void reflections(Render &r) {
        if (reflection == nullptr || !r.isReflectionValid(reflection)) {
            reflection = r.getTextureReflectionCube(128);
            r.getTextureRenderReflectionCube(reflection);
            r.setReflectionTexture(reflection, r.getTextureReflection2D(128));
        }
        r.setReflectionState(reflection, 1);
        if (procedural == nullptr || !r.isProceduralRendered(procedural))
            procedural = r.getTextureProcedural(64, 64, Texture::FORMAT_RGBA8);
        r.getTextureRenderProcedural(procedural);
        r.setProceduralRendered(procedural);
        r.releaseTextureRender(r.getTextureRenderReflection2D(r.getTextureReflection2D(256)));
    }

    Texture *reflection = nullptr;
    Texture *procedural = nullptr;
};
