// Direct3D 11 queries on a real device of Wine's: the samples of a half-screen triangle equal
// the OpenGL back end's GLQuery count of the same triangle in the same program; results before
// a begin, while unavailable (the context's answer scripted through its method table) and after
// destroy; pipeline statistics of one triangle through D3D11QueryAsync.

#include "render/d3d11/D3D11Query.h"
#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"
#include "tests/render/d3d11/OpenGLTexturedQuad.h"

#include <chrono>

namespace d3d11_query_test {

using namespace d3d11_shader_test;

constexpr int TARGET_SIZE = 256;
// The lower left half of the target.
constexpr float HALF[6] = {-1, -1, -1, 1, 1, -1};
// Wholly left of the target.
constexpr float OUTSIDE[6] = {-3, -1, -3, 1, -2, -1};

// A colour target without depth, the white program and a triangle's vertex buffer.
class TriangleTarget {
public:
    explicit TriangleTarget(ID3D11Device *device) : shader(WHITE_PROGRAM, nullptr) {
        createDrawTarget(device, TARGET_SIZE, &colour, &view);
        D3D11_BUFFER_DESC buffer_desc = {48, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0,
                                         0};
        device->CreateBuffer(&buffer_desc, nullptr, &buffer);
        layout = createPositionLayout();
    }
    ~TriangleTarget() {
        for (IUnknown *object : std::initializer_list<IUnknown *>{layout, buffer, view, colour}) {
            if (object)
                object->Release();
        }
    }
    TriangleTarget(const TriangleTarget &) = delete;
    TriangleTarget &operator=(const TriangleTarget &) = delete;

    bool isCreated() const { return view && buffer && layout && shader.getFragmentShader(); }

    void draw(ID3D11DeviceContext *context, const float triangle[6]) {
        const float vertices[12] = {triangle[0], triangle[1], 0, 1, triangle[2], triangle[3], 0, 1,
                                    triangle[4], triangle[5], 0, 1};
        context->UpdateSubresource(buffer, 0, nullptr, vertices, 0, 0);
        const float clear[4] = {0, 0, 0, 0};
        context->ClearRenderTargetView(view, clear);
        context->OMSetRenderTargets(1, &view, nullptr);
        D3D11Ext::setViewport(0, 0, TARGET_SIZE, TARGET_SIZE);
        shader.bind();
        UINT stride = 16, offset = 0;
        context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->Draw(3, 0);
    }

private:
    D3D11Shader shader;
    ID3D11Texture2D *colour = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    ID3D11Buffer *buffer = nullptr;
    ID3D11InputLayout *layout = nullptr;
};

// Polls as the renderer does, without waiting, for at most ten seconds: Wine's command thread
// answers when the draw has run.
template <class Polled>
bool becomesAvailable(Polled &query) {
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        if (query.isAvailable())
            return true;
    }
    return false;
}

using GetDataFunc = HRESULT(WINAPI *)(ID3D11DeviceContext *, ID3D11Asynchronous *, void *, UINT,
                                      UINT);

HRESULT WINAPI notYet(ID3D11DeviceContext *, ID3D11Asynchronous *, void *, UINT, UINT) {
    return S_FALSE;
}

class Queries : public D3D11ShaderFixture {
protected:
    // The samples counted over the triangle, or -1 when the count never came.
    int count(D3D11Query &query, TriangleTarget &target, const float triangle[6]) {
        query.begin();
        target.draw(device->context, triangle);
        query.end();
        return becomesAvailable(query) ? query.getResult() : -1;
    }
};

TEST_F(Queries, OcclusionCountsEqualOpenGLsAndComeBackAfterDestroy) {
    int half = 0, nothing = 0, again = 0;
    {
        TriangleTarget target(device->device);
        ASSERT_TRUE(target.isCreated());
        D3D11Query query;
        EXPECT_EQ(query.getResult(), 1);
        EXPECT_EQ(query.isAvailable(), 1);
        EXPECT_EQ(query.getData(&half, 4), 0);

        half = count(query, target, HALF);
        nothing = count(query, target, OUTSIDE);
        query.destroy();
        EXPECT_EQ(query.isAvailable(), 1);
        EXPECT_EQ(query.getResult(), 1);
        again = count(query, target, HALF);

        // While the context says "not yet", the last count stands.
        MethodHook hook(device->context, &ID3D11DeviceContext::GetData,
                        reinterpret_cast<const void *>(&notYet),
                        d3d11_shader_test::CONTEXT_METHODS);
        query.begin();
        query.end();
        EXPECT_EQ(query.isAvailable(), 0);
        EXPECT_EQ(query.getResult(), again);
        EXPECT_EQ(query.getData(&nothing, 8), 0);
    }
    EXPECT_EQ(nothing, 0);
    EXPECT_EQ(half, countOpenGLSamples(TARGET_SIZE, TARGET_SIZE, HALF));
    EXPECT_EQ(half, TARGET_SIZE * (TARGET_SIZE - 1) / 2);
    EXPECT_EQ(again, half);
}

TEST_F(Queries, PipelineStatisticsOfOneTriangleComeThroughThePool) {
    TriangleTarget target(device->device);
    ASSERT_TRUE(target.isCreated());
    D3D11QueryAsync statistics(D3D11_QUERY_PIPELINE_STATISTICS);
    statistics.begin();
    target.draw(device->context, HALF);
    statistics.end();
    ASSERT_TRUE(becomesAvailable(statistics));
    D3D11_QUERY_DATA_PIPELINE_STATISTICS data = {};
    ASSERT_EQ(sizeof(data), 88u);
    ASSERT_EQ(statistics.getData(&data, sizeof(data)), 1);
    EXPECT_EQ(data.IAVertices, 3u);
    EXPECT_EQ(data.CPrimitives, 1u);

    // The pool's query is reused, and its result is the vertices' count.
    statistics.begin();
    target.draw(device->context, HALF);
    statistics.end();
    ASSERT_TRUE(becomesAvailable(statistics));
    EXPECT_EQ(statistics.getResult(), 3);
}

} // namespace d3d11_query_test
