// The textures of materials: image names and their override decisions, image textures and
// their copies, procedural textures, the derived bindings and flags, and bad indices.

#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/resources/Texture.h"
#include "tests/render/core/FakeTexture.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

Material::TextureRecord texturesRecord(const char *name, int type = Material::TEXTURE_IMAGE,
                                       int flags = 0, const char *materials = "") {
    Material::TextureRecord record;
    record.name = name;
    record.type = static_cast<signed char>(type);
    record.flags = static_cast<unsigned char>(flags);
    record.materials = materials;
    return record;
}

// A 2D image whose every byte is value.
Image texturesImage(int width, int height, int format, unsigned char value) {
    Image image;
    image.create2D(width, height, format);
    std::memset(image.getPixels(), value, width * height * image.getPixelSize());
    return image;
}

// The first byte and the size of the image an entry shows; "none" when it shows none.
std::string texturesShown(const Material &material, int num) {
    Image image;
    if (!material.getImageTextureImage(num, image))
        return "none";
    return std::to_string(image.getWidth()) + "x" + std::to_string(image.getHeight()) + " " +
           std::to_string(image.getPixels()[0]);
}

} // namespace

class MaterialTexturesTest : public NULLBackEndFixture {};

// A copied record (clone, copy on write) gets its own image texture from a copy of the image;
// the material it was copied from keeps its own.
TEST_F(MaterialTexturesTest, CopiesMakeTheirOwnImageTextures) {
    Material root;
    root.addTexture(texturesRecord("diffuse"));
    ASSERT_EQ(root.setImageTextureImage(0, texturesImage(2, 2, Image::IMAGE_FORMAT_RGBA8, 7), 1),
              1);
    Texture *original = root.getTexture(0);
    ASSERT_NE(original, nullptr);

    std::unique_ptr<Material> copy(root.clone("copy"));
    EXPECT_EQ(root.getTexture(0), original);
    EXPECT_NE(copy->getTexture(0), nullptr);
    EXPECT_NE(copy->getTexture(0), original);
    EXPECT_EQ(texturesShown(root, 0), "2x2 7");
    EXPECT_EQ(texturesShown(*copy, 0), "2x2 7");

    // Writing the child's own image copies the list first; the root's image stays the root's.
    std::unique_ptr<Material> child(root.inherit());
    EXPECT_EQ(child->getTexture(0), original);
    ASSERT_EQ(child->setImageTextureImage(0, texturesImage(4, 2, Image::IMAGE_FORMAT_RGBA8, 9), 1),
              1);
    EXPECT_EQ(root.getTexture(0), original);
    EXPECT_EQ(texturesShown(root, 0), "2x2 7");
    EXPECT_EQ(texturesShown(*child, 0), "4x2 9");
    EXPECT_EQ(child->getImageTextureName(0), std::string());

    // A second image replaces the held one in the same image texture.
    ASSERT_EQ(root.setImageTextureImage(0, texturesImage(2, 4, Image::IMAGE_FORMAT_RGBA8, 3), 1),
              1);
    EXPECT_EQ(texturesShown(root, 0), "2x4 3");
    EXPECT_EQ(texturesShown(*copy, 0), "2x2 7");
    EXPECT_EQ(log.errors, "");
}

// Whether a name makes the child's entry its own, and whether the child keeps a list.
TEST_F(MaterialTexturesTest, ImageNamesOverrideOnlyWhatDiffers) {
    struct Case {
        const char *given;
        const char *shown;
        bool own;
    };
    const Case cases[] = {
        {"b.dds", "b.dds", true},
        {"a.dds", "a.dds", false},
        {nullptr, "a.dds", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given ? c.given : "null");
        Material root;
        root.addTexture(texturesRecord("diffuse"));
        root.setImageTextureName(0, "a.dds");
        std::unique_ptr<Material> child(root.inherit());
        child->setImageTextureImage(0, texturesImage(2, 2, Image::IMAGE_FORMAT_RGBA8, 1), 1);
        child->setImageTextureName(0, c.given);
        EXPECT_STREQ(child->getImageTextureName(0), c.shown);
        EXPECT_STREQ(root.getImageTextureName(0), "a.dds");
        EXPECT_EQ(child->getDataMaterial(), c.own ? child.get() : &root);
        if (!c.own)
            EXPECT_EQ(child->getTexture(0), root.getTexture(0));
        EXPECT_EQ(child->getNumTextures(), 1);
    }

    // A root, and an entry a child added, have nothing to inherit: they stay, with no file.
    Material root;
    root.addTexture(texturesRecord("diffuse"));
    root.setImageTextureName(0, "a.dds");
    root.setImageTextureName(0, nullptr);
    EXPECT_EQ(root.getNumTextures(), 1);
    EXPECT_STREQ(root.getImageTextureName(0), "");
    EXPECT_EQ(root.getTexture(0), nullptr);
    std::unique_ptr<Material> child(root.inherit());
    EXPECT_EQ(child->addTexture(texturesRecord("detail")), 1);
    child->setImageTextureName(1, nullptr);
    EXPECT_EQ(child->getNumTextures(), 2);
    EXPECT_EQ(root.getNumTextures(), 1);
    EXPECT_EQ(child->findTexture("detail"), 1);
    EXPECT_EQ(root.findTexture("detail"), -1);
}

// Procedural textures keep the formats shaders render into and take RGBA16F for the others.
TEST_F(MaterialTexturesTest, ProceduralImagesChooseTheirTextureFormat) {
    makeNullRender();
    struct Case {
        int image;
        int texture;
    };
    const Case cases[] = {
        {Image::IMAGE_FORMAT_RGB8, Texture::FORMAT_RGBA16F},
        {Image::IMAGE_FORMAT_R8, Texture::FORMAT_RGBA16F},
        {Image::IMAGE_FORMAT_RGBA16, Texture::FORMAT_RGBA16F},
        {Image::IMAGE_FORMAT_RGBA8, Texture::FORMAT_RGBA8},
        {Image::IMAGE_FORMAT_R16F, Texture::FORMAT_R16F},
        {Image::IMAGE_FORMAT_RG16F, Texture::FORMAT_RG16F},
        {Image::IMAGE_FORMAT_RGBA16F, Texture::FORMAT_RGBA16F},
        {Image::IMAGE_FORMAT_R32F, Texture::FORMAT_R32F},
        {Image::IMAGE_FORMAT_RG32F, Texture::FORMAT_RG32F},
        {Image::IMAGE_FORMAT_RGBA32F, Texture::FORMAT_RGBA32F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.image);
        Material root;
        root.addTexture(texturesRecord("noise", Material::TEXTURE_PROCEDURAL));
        std::unique_ptr<Material> child(root.inherit());
        EXPECT_EQ(child->setProceduralTextureImage(0, texturesImage(8, 4, c.image, 0)), 1);
        Texture *texture = root.getProceduralTexture(0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(child->getProceduralTexture(0), texture);
        EXPECT_EQ(texture->getFormat(), c.texture);
        EXPECT_EQ(texture->getWidth(), 8);
        EXPECT_EQ(texture->getHeight(), 4);
        // Within the frames a stamp lasts the entry keeps its texture.
        engine_globals.frame += 10;
        EXPECT_EQ(root.setProceduralTextureImage(0, texturesImage(8, 4, c.image, 0)), 1);
        EXPECT_EQ(root.getProceduralTexture(0), texture);
    }
}

// setProceduralTexture reaches every material of the chain that holds a list.
TEST_F(MaterialTexturesTest, ProceduralTexturesReachEveryListUpTheChain) {
    Material root;
    root.addTexture(texturesRecord("noise", Material::TEXTURE_PROCEDURAL));
    std::unique_ptr<Material> middle(root.inherit()), child(middle->inherit());
    child->setImageTextureName(0, "own.dds");
    FakeTexture procedural;
    child->setProceduralTexture(0, &procedural);
    for (Material *m : {&root, middle.get(), child.get()})
        EXPECT_EQ(m->getProceduralTexture(0), &procedural);
    Image image;
    EXPECT_EQ(child->getProceduralTextureImage(0, image), 0);
}

// Bindings and the reflection and procedural flags follow the conditions of the material asked.
TEST_F(MaterialTexturesTest, BindingsAndFlagsFollowTheAskingMaterial) {
    Material root;
    Material::TextureRecord reflection =
        texturesRecord("reflection", Material::TEXTURE_REFLECTION_2D);
    reflection.conditions.append({Material::OPTION_TWO_SIDED, -1, 1, {1}});
    reflection.unit = 3;
    reflection.pass_mask = 1 << Material::PASS_AMBIENT;
    root.addTexture(reflection);
    root.addTexture(
        texturesRecord("cube", Material::TEXTURE_REFLECTION_CUBE, Material::ENTRY_HIDDEN));
    root.addTexture(texturesRecord("empty", Material::TEXTURE_PROCEDURAL));
    root.addTexture(texturesRecord("mirror", Material::TEXTURE_PROCEDURAL, 0, "water,sky"));
    std::unique_ptr<Material> child(root.inherit());

    const int derived =
        Material::FLAG_REFLECTION_2D | Material::FLAG_REFLECTION_CUBE | Material::FLAG_PROCEDURAL;
    EXPECT_EQ(child->getTextureBindings().size(), 4);
    EXPECT_EQ(child->getFlags() & derived,
              Material::FLAG_REFLECTION_CUBE | Material::FLAG_PROCEDURAL);
    EXPECT_EQ(child->isTextureHidden(0), 1);
    EXPECT_EQ(child->isTextureHidden(1), 1);
    EXPECT_EQ(child->isTextureHidden(2), 0);

    child->setOption(Material::OPTION_TWO_SIDED, 1);
    EXPECT_EQ(child->getFlags() & derived, derived);
    EXPECT_EQ(root.isTextureHidden(0), 1);
    EXPECT_EQ(root.getFlags() & derived,
              Material::FLAG_REFLECTION_CUBE | Material::FLAG_PROCEDURAL);
    EXPECT_EQ(child->isTextureHidden(0), 0);
    const Material::TextureBinding &binding = child->getTextureBindings()[0];
    EXPECT_EQ(binding.flags, Material::BINDING_ENABLED);
    EXPECT_EQ(binding.type, Material::TEXTURE_REFLECTION_2D);
    EXPECT_EQ(binding.stage, Material::STAGE_FRAGMENT);
    EXPECT_EQ(binding.unit, 3);
    EXPECT_EQ(binding.pass_mask, 1 << Material::PASS_AMBIENT);
    EXPECT_EQ(child->getTextureBindings()[1].flags,
              Material::BINDING_ENABLED | Material::BINDING_HIDDEN);

    EXPECT_STREQ(child->getTextureMaterials(3), "water,sky");
    EXPECT_EQ(child->getTextureFlags(3), static_cast<unsigned>(Material::TEXTURE_BILINEAR));
    EXPECT_EQ(child->findTexture("mirror"), 3);
    EXPECT_EQ(child->getTextureType(3), Material::TEXTURE_PROCEDURAL);
}

// An index outside the list gives the answers of an empty list, changes nothing, and is
// reported once per call.
TEST_F(MaterialTexturesTest, BadIndicesAreReportedAndChangeNothing) {
    Material empty;
    EXPECT_EQ(empty.getNumTextures(), 0);
    EXPECT_EQ(empty.getTextureType(0), -1);
    EXPECT_EQ(empty.getTextureBindings().size(), 0);
    EXPECT_EQ(empty.findTexture("diffuse"), -1);

    Material root;
    root.addTexture(texturesRecord("diffuse"));
    root.setImageTextureName(0, "a.dds");
    log.clear();
    EXPECT_EQ(root.getTextureName(1), nullptr);
    EXPECT_EQ(root.getTextureType(-1), -1);
    EXPECT_EQ(root.getImageTextureName(1), nullptr);
    EXPECT_EQ(root.getTextureFlags(1), 0u);
    EXPECT_EQ(root.getTexture(1), nullptr);
    root.setImageTextureName(1, "b.dds");
    EXPECT_EQ(root.setImageTextureImage(1, texturesImage(2, 2, Image::IMAGE_FORMAT_RGBA8, 0), 1),
              0);
    EXPECT_EQ(root.getNumTextures(), 1);
    EXPECT_STREQ(root.getImageTextureName(0), "a.dds");
    EXPECT_EQ(log.errors, "Material::getTextureName(): bad texture number 1\n"
                          "Material::getTextureType(): bad texture number -1\n"
                          "Material::getImageTextureName(): bad texture number 1\n"
                          "Material::getTextureFlags(): bad texture number 1\n"
                          "Material::getTexture(): bad texture number 1\n"
                          "Material::setImageTextureName(): bad texture number 1\n"
                          "Material::setImageTextureImage(): bad texture number 1\n");
}
