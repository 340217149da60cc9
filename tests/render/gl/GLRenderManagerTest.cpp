// The OpenGL factory: its init opens the wrapper once, the Flash renderer keeps its movie, the
// meshes (the skinned one by the transform-feedback switch), image textures, render targets
// and queries are OpenGL's, and the classes still to come give null.

#include "render/gl/GLRenderManager.h"

#include "render/gl/GLFlash.h"
#include "image/Image.h"
#include "render/gl/GLMesh.h"
#include "render/gl/GLMeshDynamic.h"
#include "render/gl/GLMeshSkinnedFeedback.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRender.h"
#include "render/gl/GLShader.h"
#include "render/gl/GLTextureImage.h"
#include "render/gl/GLWrapper.h"
#include "render/resources/TextureRender.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(GLRenderManager, InitOpensTheWrapperAndTheDestructorLetsItGo) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable(); // the system's libraries keep blocks of their own
#endif
    {
        GLRenderManager manager;
        EXPECT_EQ(manager.init(), 1);
        EXPECT_EQ(GLWrapper::isInitialized(), 1);
        EXPECT_EQ(manager.init(), 1) << "a wrapper already open is kept";
    }
    EXPECT_EQ(GLWrapper::isInitialized(), 0);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

TEST(GLRenderManager, MakesTheFlashRendererAnEmptyShaderAndImageTextures) {
    GLRenderManager manager;
    std::unique_ptr<Flash> flash(manager.createFlash("movie.swf"));
    ASSERT_NE(dynamic_cast<GLFlash *>(flash.get()), nullptr);
    EXPECT_EQ(flash->isLoaded(), 0);
    Image image;
    ASSERT_EQ(image.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8), 1);
    std::unique_ptr<TextureImage> texture_image(manager.createTextureImage(image, 0));
    EXPECT_NE(dynamic_cast<GLTextureImage *>(texture_image.get()), nullptr);
    std::unique_ptr<Shader> shader(manager.createShader());
    auto *gl_shader = dynamic_cast<GLShader *>(shader.get());
    ASSERT_NE(gl_shader, nullptr);
    EXPECT_EQ(gl_shader->getProgramID(), 0u);
}

TEST(GLRenderManager, MakesTheOpenGLMeshesWithTheirMode) {
    GLRenderManager manager;
    std::unique_ptr<Mesh> mesh(manager.createMesh());
    EXPECT_NE(dynamic_cast<GLMesh *>(mesh.get()), nullptr);
    std::unique_ptr<MeshDynamic> dynamic(manager.createMeshDynamic(1));
    ASSERT_NE(dynamic_cast<GLMeshDynamic *>(dynamic.get()), nullptr);
    EXPECT_EQ(dynamic->getMode(), 1);
}

// A render object whose device reports transform feedback as the test says.
class FeedbackSwitchRender : public NULLRender {
public:
    explicit FeedbackSwitchRender(int transforming) : transforming(transforming) {}
    int getTransforming() const override { return transforming; }

private:
    int transforming;
};

TEST(GLRenderManager, SkinsByTransformFeedbackOnlyWhenTheRenderUsesIt) {
    struct SwitchCase {
        int transforming;
        bool feedback;
    };
    GLRenderManager manager;
    for (const SwitchCase &c : {SwitchCase{0, false}, SwitchCase{1, true}}) {
        FeedbackSwitchRender render(c.transforming);
        engine_globals.render = &render;
        std::unique_ptr<MeshSkinned> mesh(manager.createMeshSkinned());
        engine_globals.render = nullptr;
        ASSERT_NE(dynamic_cast<GLMeshSkinned *>(mesh.get()), nullptr);
        EXPECT_EQ(dynamic_cast<GLMeshSkinnedFeedback *>(mesh.get()) != nullptr, c.feedback);
    }
}

} // namespace
