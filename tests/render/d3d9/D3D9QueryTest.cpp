// Direct3D 9 queries on a real device of Wine's: the occlusion count of a triangle drawn by the
// fixed-function layer against the OpenGL back end's query of the same triangle, the answers
// before any query and after destroy, and the pool's queries.

#include "render/d3d9/D3D9Query.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/render/d3d9/D3D9Surface.h"
#include "tests/support/OpenGLFfp.h"

#include <gtest/gtest.h>

namespace {

constexpr int QUERY_SIZE = 256;

// The lower left half of the target, its diagonal's pixels outside: 256 x 255 / 2 samples.
OpenGLFfpScene halfTriangle() {
    OpenGLFfpScene scene;
    OpenGLFfpBatch batch;
    const float corners[3][2] = {{0.0f, 0.0f}, {QUERY_SIZE, QUERY_SIZE}, {0.0f, QUERY_SIZE}};
    for (const auto &corner : corners)
        batch.vertices.push_back({{corner[0], corner[1], 0.0f}, {}, {255, 255, 255, 255}});
    batch.indices = {0, 1, 2};
    scene.batches.push_back(batch);
    return scene;
}

class D3D9Queries : public D3D9DeviceTest {
protected:
    void SetUp() override {
        D3D9DeviceTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        target = D3D9Surface::createTarget(device->device, QUERY_SIZE, QUERY_SIZE);
        ASSERT_NE(target, nullptr);
        IDirect3DDevice9 *d = device->device;
        d->SetRenderTarget(0, target);
        d->SetDepthStencilSurface(nullptr);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3D9Ext::setViewport(0, 0, QUERY_SIZE, QUERY_SIZE);
    }
    void TearDown() override {
        if (target)
            target->Release();
        D3D9DeviceTest::TearDown();
    }

    // The triangle counted by the query (or the pool); the result once the GPU has answered,
    // which Wine's device does within a few hundred milliseconds (the bound only keeps a broken
    // device from hanging the test).
    template <class Counter>
    int count(Counter &query) {
        IDirect3DDevice9 *d = device->device;
        d->BeginScene();
        query.begin();
        mat4 identity;
        identity.setIdentity();
        renderFfpScene(Ffp::get(), QUERY_SIZE, QUERY_SIZE, halfTriangle(), identity);
        query.end();
        d->EndScene();
        for (int i = 0; i < 5000000 && !query.isAvailable(); i++)
            continue;
        return query.getResult();
    }

    IDirect3DSurface9 *target = nullptr;
};

TEST_F(D3D9Queries, AnOcclusionCountEqualsOpenGLs) {
    D3D9Query query;
    EXPECT_EQ(query.getResult(), 1) << "visible before any query";
    EXPECT_EQ(query.isAvailable(), 1);
    EXPECT_EQ(query.getData(nullptr, 4), 0);
    int samples = count(query);
    EXPECT_EQ(samples, QUERY_SIZE * (QUERY_SIZE - 1) / 2);
    EXPECT_EQ(samples, countOpenGLFfpSamples(QUERY_SIZE, QUERY_SIZE, halfTriangle()));
    DWORD word = 0;
    EXPECT_EQ(query.getData(&word, sizeof(word)), 1);
    EXPECT_EQ(int(word), samples);
}

TEST_F(D3D9Queries, DestroyForgetsTheQueryUntilANewPairEnds) {
    D3D9Query query;
    ASSERT_GT(count(query), 1);
    query.destroy();
    EXPECT_EQ(query.isAvailable(), 1);
    EXPECT_EQ(query.getResult(), 1);
    EXPECT_EQ(query.getData(nullptr, 0), 0);
    EXPECT_EQ(count(query), QUERY_SIZE * (QUERY_SIZE - 1) / 2);
    query.clear();
    EXPECT_NE(query.getResult(), 1) << "clear forgets the answer, not the query";
}

// The pool's queries are this back end's: their count arrives through the pool.
TEST_F(D3D9Queries, ThePoolMakesDirect3DQueries) {
    D3D9QueryAsync pool;
    EXPECT_EQ(count(pool), QUERY_SIZE * (QUERY_SIZE - 1) / 2);
}

} // namespace
