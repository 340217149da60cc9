// The render object's listings of its frame textures: "render_info" (one line per pool with
// its count and memory) and "render_list" (every pooled object).

#include "render/core/Render.h"

#include "corelib/Log.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <cstdio>

namespace {

// The width of the pool labels of "render_info".
constexpr int FRAME_INFO_LABEL = 35;

// Adds up the memory of one pool's objects, whether or not the current frame took them. It is a
// template because textures and render targets sit in pools of different object types. An empty
// pool gives 0, and no entry needs a null test because the pool never stores the null of a failed
// creator.
template <class Object>
size_t frame_info_memory(const RenderFramePool<Object> &pool) {
    size_t memory = 0;
    for (int i = 0; i < pool.size(); i++)
        memory += pool.getObject(i)->getMemoryUsage();
    return memory;
}

// Whole kilobytes, rounded down: 1535 bytes give 1 and 1023 give 0. The shift comes before the
// narrowing to int, so 3 GB becomes 3145728 instead of overflowing.
int frame_info_kb(size_t bytes) {
    return int(bytes >> 10);
}

} // namespace

// The luminance pools are left out: they hold a texel or two each.
const Render::FramePoolInfo Render::FRAME_POOL_INFO[NUM_FRAME_POOL_INFO] = {
    {"Deferred textures:", 1, Render::FRAME_DEFERRED, "Deferred"},
    {"Deferred velocity textures:", 1, Render::FRAME_DEFERRED_VELOCITY, "Deferred velocity"},
    {"Deferred auxiliary textures:", 1, Render::FRAME_DEFERRED_AUXILIARY, "Deferred auxiliary"},
    {"Deferred refraction textures:", 1, Render::FRAME_DEFERRED_REFRACTION, "Deferred refraction"},
    {"Deferred ambient textures:", 1, Render::FRAME_DEFERRED_AMBIENT, "Deferred ambient"},
    {"Deferred light textures:", 1, Render::FRAME_DEFERRED_LIGHT, "Deferred light"},
    {"Deferred texturerenders:", 0, Render::FRAME_TARGET_DEFERRED, nullptr},
    {"Screen LDR textures:", 1, Render::FRAME_SCREEN_LDR, "Screen LDR"},
    {"Screen HDR textures:", 1, Render::FRAME_SCREEN_HDR, "Screen HDR"},
    {"Screen texturerenders:", 0, Render::FRAME_TARGET_SCREEN, nullptr},
    {"Occlusion sample textures:", 1, Render::FRAME_OCCLUSION_SAMPLE, "Occlusion sample"},
    {"Occlusion ambient textures:", 1, Render::FRAME_OCCLUSION_AMBIENT, "Occlusion ambient"},
    {"Occlusion light textures:", 1, Render::FRAME_OCCLUSION_LIGHT, "Occlusion light"},
    {"Transparent textures:", 1, Render::FRAME_TRANSPARENT, "Transparent"},
    {"Volumetric textures:", 1, Render::FRAME_VOLUMETRIC, "Volumetric"},
    {"Glow textures:", 1, Render::FRAME_GLOW, "Glow"},
    {"DOF textures:", 1, Render::FRAME_DOF, "DOF"},
    {"HDR textures:", 1, Render::FRAME_HDR, "HDR"},
    {"Post texturerenders:", 0, Render::FRAME_TARGET_POST, nullptr},
    {"Shadow depth omni textures:", 1, Render::FRAME_SHADOW_DEPTH_OMNI, "Depth omni"},
    {"Shadow depth proj textures:", 1, Render::FRAME_SHADOW_DEPTH_PROJ, "Depth proj"},
    {"Shadow depth omni texturerenders:", 0, Render::FRAME_TARGET_SHADOW_DEPTH_OMNI, nullptr},
    {"Shadow depth proj texturerenders:", 0, Render::FRAME_TARGET_SHADOW_DEPTH_PROJ, nullptr},
    {"Shadow color omni textures:", 1, Render::FRAME_SHADOW_COLOR_OMNI, "Color omni"},
    {"Shadow color proj textures:", 1, Render::FRAME_SHADOW_COLOR_PROJ, "Color proj"},
    {"Shadow color omni texturerenders:", 0, Render::FRAME_TARGET_SHADOW_COLOR_OMNI, nullptr},
    {"Shadow color proj texturerenders:", 0, Render::FRAME_TARGET_SHADOW_COLOR_PROJ, nullptr},
    {"Reflection 2d textures:", 1, Render::FRAME_REFLECTION_2D, "Reflection 2d"},
    {"Reflection cube textures:", 1, Render::FRAME_REFLECTION_CUBE, "Reflection cube"},
    {"Reflection 2d texturerenders:", 0, Render::FRAME_TARGET_REFLECTION_2D, nullptr},
    {"Reflection cube texturerenders:", 0, Render::FRAME_TARGET_REFLECTION_CUBE, nullptr},
    {"Procedural textures:", 1, Render::FRAME_PROCEDURAL, "Procedural"},
    {"Procedural texturerenders:", 0, Render::FRAME_TARGET_PROCEDURAL, nullptr},
};

// Prints a row for an empty pool too, with a count of 0 and 0Kb, unlike list(). The total covers
// just the pools named in FRAME_POOL_INFO.
void Render::info() const {
    Log::message("Renderer: %s %dMB\n", getGPUFamilyName(gpu), gpu_memory);
    size_t total = 0;
    for (const FramePoolInfo &info : FRAME_POOL_INFO) {
        int count;
        size_t memory;
        // info.pool is an index into one of two arrays and this flag says which, so a table row
        // with the wrong flag would report another pool under its label.
        if (info.textures) {
            count = texture_pools[info.pool].size();
            memory = frame_info_memory(texture_pools[info.pool]);
        } else {
            count = target_pools[info.pool].size();
            memory = frame_info_memory(target_pools[info.pool]);
        }
        // The engine's formatter does not pad texts: the label is padded here.
        char label[FRAME_INFO_LABEL + 1];
        // Left-aligns the label and fills it with blanks to 35 columns; the extra byte of the
        // buffer holds the terminator. "Shadow depth omni texturerenders:" has 33 characters and
        // gets two blanks, while a label longer than 35 would be cut, not written past the buffer.
        snprintf(label, sizeof(label), "%-*s", FRAME_INFO_LABEL, info.label);
        Log::message("%s%2d %dKb\n", label, count, frame_info_kb(memory));
        // The sum is kept in bytes and rounded once at the end. Two pools of 1536 bytes each print
        // 1Kb, yet add 3Kb to the total.
        total += memory;
    }
    // The blanks in this text stand in for the padded label and the count column, so a change of
    // FRAME_INFO_LABEL has to be matched here by hand.
    Log::message("Total:                                %dKb\n", frame_info_kb(total));
}

// Empty pools print nothing.
void Render::list() const {
    for (const FramePoolInfo &info : FRAME_POOL_INFO) {
        if (info.textures)
            list_textures(info.label, texture_pools[info.pool]);
        else
            list_targets(info.label, target_pools[info.pool]);
    }
}

// Prints the label as a heading, then one indented row for each pooled texture. The early return
// keeps a heading from appearing with nothing under it.
void Render::list_textures(const char *label, const RenderFramePool<Texture> &pool) {
    if (pool.size() == 0)
        return;
    Log::message("%s\n", label);
    for (int i = 0; i < pool.size(); i++) {
        const Texture *texture = pool.getObject(i);
        Log::message("\t%dx%d %dx %s %s %dKb\n", texture->getWidth(), texture->getHeight(),
                     texture->getMultisample(), texture->getTypeName(), texture->getFormatName(),
                     frame_info_kb(texture->getMemoryUsage()));
    }
}

// The counterpart of list_textures for render targets, whose rows carry the size, sample count and
// memory but no type or format.
void Render::list_targets(const char *label, const RenderFramePool<TextureRender> &pool) {
    if (pool.size() == 0)
        return;
    Log::message("%s\n", label);
    for (int i = 0; i < pool.size(); i++) {
        const TextureRender *target = pool.getObject(i);
        Log::message("\t%dx%d %dx %dKb\n", target->getWidth(), target->getHeight(),
                     target->getMultisample(), frame_info_kb(target->getMemoryUsage()));
    }
}
