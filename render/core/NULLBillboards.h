/* NULLBillboards: the billboards of the null back end. The list and its order stay in the
 * base; nothing is drawn (0 triangles).
 */

#pragma once

#include "render/resources/Billboards.h"

class NULLBillboards : public Billboards {
public:
    void destroy() override {}
    int render(const vec3 &) override { return 0; }
};
