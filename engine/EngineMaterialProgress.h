/* EngineMaterialProgress: the material manager's shader passes shown on the engine's splash
 * screen (its system screen), stopped by a closed window or, where the pass allows it, the
 * escape key.
 *
 * Rules of use: main thread only; without a splash screen or an application nothing is drawn
 * and nothing stops the pass.
 */

#pragma once

#include "world/MaterialManager.h"

class EngineMaterialProgress : public MaterialShaderProgress {
public:
    void setEnabled(int enabled) override;
    void render(int percent) override;
    int isStopped(int escape) override;
};
