// MaterialManager: the shader passes over every library material.

#include "world/MaterialManager.h"

#include "render/core/Material.h"

namespace {

// Shows the splash while a pass runs and draws its progress after each shader record.
class ShaderPass {
public:
    ShaderPass(MaterialShaderProgress *progress, int total, int escape)
        : progress(progress), total(total), escape(escape) {
        if (progress != nullptr) {
            progress->setEnabled(1);
            progress->render(0);
        }
    }
    ~ShaderPass() {
        if (progress != nullptr)
            progress->setEnabled(0);
    }
    ShaderPass(const ShaderPass &) = delete;
    ShaderPass &operator=(const ShaderPass &) = delete;

    // 1 when the user asked to stop after this record.
    int next() {
        if (progress == nullptr)
            return 0;
        progress->render((done * 100 + 100) / total);
        done++;
        return progress->isStopped(escape);
    }

private:
    MaterialShaderProgress *progress;
    int total;
    int escape;
    int done = 0;
};

} // namespace

int MaterialManager::count_shaders() const {
    int total = 0;
    for (int library = 0; library < libraries.size(); library++) {
        for (const Material *material : libraries[library]->items)
            total += material->getNumShaders();
    }
    return total;
}

// Each program is compiled and dropped again at once: the check finds the shaders that do not
// compile without keeping them all.
void MaterialManager::checkShaders() {
    ShaderPass pass(shader_progress, count_shaders(), 1);
    for (int library = 0; library < libraries.size(); library++) {
        for (Material *material : libraries[library]->items) {
            for (int num = 0; num < material->getNumShaders(); num++) {
                material->compileShader(num);
                material->destroyShader(num);
                if (pass.next())
                    return;
            }
        }
    }
}

void MaterialManager::createShaders() {
    int objects = 0;
    for (int library = 0; library < libraries.size(); library++) {
        for (const Material *material : libraries[library]->items)
            objects += material->getNumShaderObjects();
    }
    if (objects == 0)
        return;
    ShaderPass pass(shader_progress, count_shaders(), 0);
    for (int library = 0; library < libraries.size(); library++) {
        for (Material *material : libraries[library]->items) {
            for (int num = 0; num < material->getNumShaders(); num++) {
                material->recompileShader(num);
                if (pass.next())
                    return;
            }
        }
    }
}

// A root reaches its children, so the roots alone are asked.
void MaterialManager::destroyShaders() {
    for (int library = 0; library < libraries.size(); library++) {
        for (Material *material : libraries[library]->items) {
            if (material->getParent() == nullptr)
                material->destroyShaders();
        }
    }
}
