// The exported interface as an application calls it (through the public headers), next to the
// standard library, GLM and the engine's own classes in the same run: Velorin::String appends
// against std::string, Ptr copies against std::shared_ptr, the exported mat4 product against
// glm::mat4's, a batch of triangles through Velorin::Ffp against the engine's Ffp,
// Velorin::Console::getInt against the engine console's, float arrays read through
// Velorin::Stream against the engine stream, get2D through Velorin::Image against the engine
// image, vertex accessors through Velorin::ObjectMesh against the engine object's, and surfaces
// of packed vertices through Velorin::Mesh against the engine mesh's own, and script values made,
// set, read and dropped through Velorin::Variable against Lua 5.4's stack; a script function
// called from the application and an application function called from a script, in an engine
// started here on the null back ends, against lua_pcall of a Lua function and a C function
// called from Lua. The program links the
// internal library (the same code as the product's) to reach the engine's side.

#include "corelib/Buffer.h"
#include "corelib/ConsoleVariable.h"
#include "engine/Console.h"
#include "image/Image.h"
#include "api/NodeInterface.h"
#include "objects/ObjectMesh.h"
#include "platform/EngineGlobals.h"
#include "platform/Ffp.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"

#include "Velorin/Buffer.h"
#include "Velorin/Engine.h"
#include "Velorin/Interpreter.h"
#include "Velorin/Console.h"
#include "Velorin/Ffp.h"
#include "Velorin/Image.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"
#include "Velorin/Mesh.h"
#include "Velorin/ObjectMesh.h"
#include "Velorin/String.h"
#include "Velorin/Variable.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <glm/glm.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Velorin {

// A family of the benchmark's own, released by its Ptr as the library's families are.
class BenchHandle {
public:
    static BenchHandle *create_handle() { return new BenchHandle(); }
    int value = 1;

protected:
    static void release(BenchHandle *handle) { delete handle; }
    template <class>
    friend class Ptr;
};

} // namespace Velorin

namespace {

// Words of 3 to 12 bytes, and single bytes, appended to one string until it holds 1000 words:
// the growth and the copies of a log line or a path being built.
const std::vector<std::string> &words() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> made;
        std::mt19937 random(26);
        for (int i = 0; i < 1000; i++)
            made.push_back(std::string(3 + random() % 10, char('a' + random() % 26)));
        return made;
    }();
    return list;
}

template <class Text>
void appendWords(benchmark::State &state) {
    for (auto _ : state) {
        Text text;
        for (const std::string &word : words()) {
            text += word.c_str();
            text += ' ';
        }
        benchmark::DoNotOptimize(&text[0]);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

void StringAppend(benchmark::State &state) {
    appendWords<Velorin::String>(state);
}
BENCHMARK(StringAppend);

void StdStringAppend(benchmark::State &state) {
    appendWords<std::string>(state);
}
BENCHMARK(StdStringAppend);

// 64 handles, each copied into a holder and the copy dropped again: one grab and one release
// of a shared count per item.
void PtrCopy(benchmark::State &state) {
    std::vector<Velorin::Ptr<Velorin::BenchHandle>> handles;
    for (int i = 0; i < 64; i++)
        handles.emplace_back(Velorin::BenchHandle::create_handle());
    std::vector<Velorin::Ptr<Velorin::BenchHandle>> copies(64);
    for (auto _ : state) {
        for (int i = 0; i < 64; i++)
            copies[i] = handles[i];
        for (int i = 0; i < 64; i++)
            copies[i].clear();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(PtrCopy);

void SharedPtrCopy(benchmark::State &state) {
    std::vector<std::shared_ptr<Velorin::BenchHandle>> handles;
    for (int i = 0; i < 64; i++)
        handles.emplace_back(new Velorin::BenchHandle());
    std::vector<std::shared_ptr<Velorin::BenchHandle>> copies(64);
    for (auto _ : state) {
        for (int i = 0; i < 64; i++)
            copies[i] = handles[i];
        for (int i = 0; i < 64; i++)
            copies[i].reset();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(SharedPtrCopy);

// 256 random matrices, each multiplied by the next.
template <class M>
std::vector<M> randomMatrices() {
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<M> made(256);
    for (M &m : made) {
        float *values = reinterpret_cast<float *>(&m);
        for (int i = 0; i < 16; i++)
            values[i] = uniform(random);
    }
    return made;
}

void Mat4Multiply(benchmark::State &state) {
    std::vector<Velorin::mat4> in = randomMatrices<Velorin::mat4>(), out(256);
    for (auto _ : state) {
        for (int i = 0; i < 256; i++)
            out[i] = in[i] * in[(i + 1) & 255];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(Mat4Multiply);

void GlmMat4Multiply(benchmark::State &state) {
    std::vector<glm::mat4> in = randomMatrices<glm::mat4>(), out(256);
    for (auto _ : state) {
        for (int i = 0; i < 256; i++)
            out[i] = in[i] * in[(i + 1) & 255];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(GlmMat4Multiply);

// 10^4 triangles of coloured vertices, collected into one batch (the null back end draws none).
void FfpTriangles(benchmark::State &state) {
    Velorin::Ffp *ffp = Velorin::Ffp::get();
    for (auto _ : state) {
        ffp->beginTriangles();
        ffp->addTriangleIndices(10000);
        for (int i = 0; i < 30000; i++) {
            ffp->addVertex(float(i & 1023), float(i >> 10), 0.0f);
            ffp->setColor(0xFF000000u | unsigned(i));
        }
        benchmark::DoNotOptimize(ffp->getNumVertices());
        ffp->endTriangles();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(FfpTriangles);

void EngineFfpTriangles(benchmark::State &state) {
    for (auto _ : state) {
        ::Ffp::beginTriangles();
        ::Ffp::addTriangleIndices(10000);
        for (int i = 0; i < 30000; i++) {
            ::Ffp::addVertex(float(i & 1023), float(i >> 10), 0.0f);
            unsigned int color = 0xFF000000u | unsigned(i);
            ::Ffp::setColor((unsigned char)(color >> 16), (unsigned char)(color >> 8),
                            (unsigned char)color, (unsigned char)(color >> 24));
        }
        benchmark::DoNotOptimize(::Ffp::getNumVertices());
        ::Ffp::endTriangles();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(EngineFfpTriangles);

// 10^6 reads of one console variable by name, in a console of the engine's variables.
ConsoleVariable<int> bench_setting("bench_setting", "", 0, 7, 0, 100);

::Console &benchConsole() {
    static ::Console *console = new ::Console(nullptr);
    return *console;
}

void ConsoleGetInt(benchmark::State &state) {
    benchConsole();
    Velorin::Console *console = Velorin::Console::get();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 1000000; i++)
            sum += console->getInt("bench_setting");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(ConsoleGetInt)->Unit(benchmark::kMillisecond);

void EngineConsoleGetInt(benchmark::State &state) {
    ::Console &console = benchConsole();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 1000000; i++)
            sum += console.getInt("bench_setting");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(EngineConsoleGetInt)->Unit(benchmark::kMillisecond);

// 10^6 floats read back in blocks of 1024 from a buffer, through the exported stream and
// through the engine's own.
constexpr int STREAM_FLOATS = 1000000;

void fillFloats(::Stream &stream) {
    std::vector<float> floats(STREAM_FLOATS);
    for (int i = 0; i < STREAM_FLOATS; i++)
        floats[size_t(i)] = float(i) * 0.5f;
    stream.writeFloatArray(floats.data(), STREAM_FLOATS);
}

void StreamReadFloatArray(benchmark::State &state) {
    Velorin::Ptr<Velorin::Buffer> buffer(Velorin::Buffer::create_buffer());
    fillFloats(*static_cast<::Stream *>(buffer->getInternal()));
    Velorin::Stream &stream = *buffer;
    std::vector<float> block(1024);
    for (auto _ : state) {
        buffer->seekSet(0);
        for (int done = 0; done < STREAM_FLOATS; done += 1024)
            stream.readFloatArray(block.data(), std::min(1024, STREAM_FLOATS - done));
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * STREAM_FLOATS);
}
BENCHMARK(StreamReadFloatArray)->Unit(benchmark::kMicrosecond);

void EngineStreamReadFloatArray(benchmark::State &state) {
    ::Buffer buffer;
    fillFloats(buffer);
    ::Stream &stream = buffer;
    std::vector<float> block(1024);
    for (auto _ : state) {
        buffer.seekSet(0);
        for (int done = 0; done < STREAM_FLOATS; done += 1024)
            stream.readFloatArray(block.data(), std::min(1024, STREAM_FLOATS - done));
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * STREAM_FLOATS);
}
BENCHMARK(EngineStreamReadFloatArray)->Unit(benchmark::kMicrosecond);

// Every pixel of a 1024 x 1024 RGBA8 image read by the integer get2D, through the handle and
// through the engine image.
void ImageGet2D(benchmark::State &state) {
    Velorin::Ptr<Velorin::Image> image(Velorin::Image::create_image());
    image->create2D(1024, 1024, ::Image::IMAGE_FORMAT_RGBA8, 1);
    for (auto _ : state) {
        int sum = 0;
        for (int y = 0; y < 1024; y++)
            for (int x = 0; x < 1024; x++)
                sum += image->get2D(x, y).i[0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(ImageGet2D)->Unit(benchmark::kMillisecond);

void EngineImageGet2D(benchmark::State &state) {
    ::Image image;
    image.create2D(1024, 1024, ::Image::IMAGE_FORMAT_RGBA8, 1);
    for (auto _ : state) {
        int sum = 0;
        for (int y = 0; y < 1024; y++)
            for (int x = 0; x < 1024; x++)
                sum += image.get2D(x, y).i[0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(EngineImageGet2D)->Unit(benchmark::kMillisecond);

// 10^6 reads and writes of vertex positions of a box's 24 vertices, through the handle and
// through the engine object.
constexpr int VERTEX_CALLS = 1000000;

// The null back end's render manager keeps the objects' meshes, as in a running engine.
::Mesh *benchBoxMesh() {
    static NULLRenderManager manager;
    engine_globals.render_manager = &manager;
    auto *mesh = new ::Mesh();
    mesh->addBoxSurface(::vec3(1.0f, 1.0f, 1.0f));
    return mesh;
}

void ObjectMeshVertices(benchmark::State &state) {
    ::ObjectMesh object("bench_box", benchBoxMesh());
    Velorin::Node *node = Velorin::NodeInterface::wrapNode(&object);
    Velorin::ObjectMesh *mesh = Velorin::ObjectMesh::create_object(node);
    int count = mesh->getNumVertex(0);
    for (auto _ : state) {
        for (int i = 0; i < VERTEX_CALLS; i++) {
            Velorin::vec3 v = mesh->getVertex(i % count, 0);
            v.x += 1.0f;
            mesh->setVertex(i % count, v, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * VERTEX_CALLS);
    Velorin::ObjectMesh::release(mesh);
    Velorin::Node::release(node);
}
BENCHMARK(ObjectMeshVertices)->Unit(benchmark::kMillisecond);

void EngineObjectMeshVertices(benchmark::State &state) {
    ::ObjectMesh object("bench_box", benchBoxMesh());
    int count = object.getNumVertex(0);
    for (auto _ : state) {
        for (int i = 0; i < VERTEX_CALLS; i++) {
            ::vec3 v = object.getVertex(i % count, 0);
            v.x += 1.0f;
            object.setVertex(i % count, v, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * VERTEX_CALLS);
}
BENCHMARK(EngineObjectMeshVertices)->Unit(benchmark::kMillisecond);

// One surface of 10^6 vertices (a strip of triangles' worth of indices), packed 14 floats a
// vertex for the handle, the engine's vertices for the engine mesh.
constexpr int SURFACE_VERTICES = 1000000;

std::vector<int> benchSurfaceIndices() {
    std::vector<int> indices(SURFACE_VERTICES);
    for (int i = 0; i < SURFACE_VERTICES; i++)
        indices[size_t(i)] = int((i * 7919LL) % SURFACE_VERTICES);
    return indices;
}

void MeshAddSurface(benchmark::State &state) {
    std::vector<float> packed(static_cast<size_t>(SURFACE_VERTICES) * 14);
    for (size_t i = 0; i < packed.size(); i++)
        packed[i] = float(i % 97) * 0.01f;
    std::vector<int> indices = benchSurfaceIndices();
    for (auto _ : state) {
        Velorin::Mesh *mesh = Velorin::Mesh::create_mesh();
        benchmark::DoNotOptimize(mesh->addSurface("bench", packed.data(), SURFACE_VERTICES,
                                                  indices.data(), SURFACE_VERTICES));
        Velorin::Mesh::release(mesh);
    }
    state.SetItemsProcessed(state.iterations() * SURFACE_VERTICES);
}
BENCHMARK(MeshAddSurface)->Unit(benchmark::kMillisecond);

void EngineMeshAddSurface(benchmark::State &state) {
    std::vector<MeshVertex> vertices(static_cast<size_t>(SURFACE_VERTICES));
    for (size_t i = 0; i < vertices.size(); i++) {
        float f = float(i % 97) * 0.01f;
        vertices[i].position = ::vec3(f, f, f);
        vertices[i].normal = ::vec3(f, f, f);
        vertices[i].tangent = ::vec4(f, f, f, f);
        vertices[i].texcoord = ::vec4(f, f, f, f);
    }
    std::vector<int> indices = benchSurfaceIndices();
    for (auto _ : state) {
        auto *mesh = new ::Mesh();
        benchmark::DoNotOptimize(mesh->addSurface("bench", vertices.data(), SURFACE_VERTICES,
                                                  indices.data(), SURFACE_VERTICES));
        delete mesh;
    }
    state.SetItemsProcessed(state.iterations() * SURFACE_VERTICES);
}
BENCHMARK(EngineMeshAddSurface)->Unit(benchmark::kMillisecond);

constexpr int NUM_VALUES = 1000000;

// A value made, set to a double, read and dropped, as an application passes one argument. A
// running engine holds its shared result and argument values all along, so the pool keeps its
// chunk: one value held here stands for them.
void VariableDoubles(benchmark::State &state) {
    Velorin::Variable held;
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < NUM_VALUES; i++) {
            Velorin::Variable value;
            value.setDouble(i * 0.5);
            sum += value.getDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * NUM_VALUES);
}
BENCHMARK(VariableDoubles)->Unit(benchmark::kMillisecond);

void LuaStackDoubles(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < NUM_VALUES; i++) {
            lua_pushnumber(lua, i * 0.5);
            sum += lua_tonumber(lua, -1);
            lua_settop(lua, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * NUM_VALUES);
}
BENCHMARK(LuaStackDoubles)->Unit(benchmark::kMillisecond);

constexpr int NUM_CALLS = 1000000;

class AppAdd : public Velorin::ExternFunctionBase {
public:
    AppAdd() : Velorin::ExternFunctionBase(2, nullptr) {}
    Velorin::Variable run(const Velorin::Variable *arguments) override {
        return Velorin::Variable(arguments[0].getInt() + arguments[1].getInt());
    }
};

// An engine on the null back ends over a temporary folder, whose system script is
// bench/api_calls.cpp, with the application's app_add registered before it starts.
class BenchEngine {
public:
    BenchEngine() {
        Velorin::Interpreter::addExternFunction("app_add", &add);
        char name[] = "/tmp/velorin_bench_api_XXXXXX";
        if (!mkdtemp(name))
            abort();
        folder = std::string(name) + "/";
        std::filesystem::create_directory(folder + "home");
        std::vector<std::string> words = {"bench",      "-video_app",  "null",
                                          "-sound_app", "null",        "-data_path",
                                          VELORIN_SOURCE_DIR "/", "-system_script",
                                          "../bench/api_calls.cpp"};
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        engine = Velorin::Engine::init(Velorin::Engine::VERSION, nullptr, folder.c_str(),
                                       (folder + "home").c_str(), int(argv.size()), argv.data());
    }
    ~BenchEngine() {
        Velorin::Interpreter::removeExternFunction("app_add");
        Velorin::Engine::shutdown();
        std::filesystem::remove_all(folder);
    }
    BenchEngine(const BenchEngine &) = delete;
    BenchEngine &operator=(const BenchEngine &) = delete;

    Velorin::Engine *engine;

private:
    AppAdd add;
    std::string folder;
};

void RunSystemFunction(benchmark::State &state) {
    BenchEngine bench;
    Velorin::Variable a(3), b(4);
    for (auto _ : state) {
        long long sum = 0;
        for (int i = 0; i < NUM_CALLS; i++)
            sum += bench.engine->runSystemFunction("add", a, b).getInt();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * NUM_CALLS);
}
BENCHMARK(RunSystemFunction)->Unit(benchmark::kMillisecond)->Iterations(3);

void LuaPcall(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    luaL_dostring(lua, "function add(a, b) return a + b end");
    for (auto _ : state) {
        long long sum = 0;
        for (int i = 0; i < NUM_CALLS; i++) {
            lua_getglobal(lua, "add");
            lua_pushinteger(lua, 3);
            lua_pushinteger(lua, 4);
            lua_pcall(lua, 2, 1, 0);
            sum += lua_tointeger(lua, -1);
            lua_settop(lua, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * NUM_CALLS);
}
BENCHMARK(LuaPcall)->Unit(benchmark::kMillisecond);

void ScriptCallsApplication(benchmark::State &state) {
    BenchEngine bench;
    for (auto _ : state) {
        int sum = bench.engine->runSystemFunction("callApp", Velorin::Variable(NUM_CALLS)).getInt();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * NUM_CALLS);
}
BENCHMARK(ScriptCallsApplication)->Unit(benchmark::kMillisecond)->Iterations(3);

int luaAppAdd(lua_State *lua) {
    lua_pushinteger(lua, lua_tointeger(lua, 1) + lua_tointeger(lua, 2));
    return 1;
}

void LuaCallsC(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    lua_register(lua, "app_add", &luaAppAdd);
    luaL_dostring(lua, "function callApp(n) local sum = 0 for i = 0, n - 1 do "
                       "sum = sum + app_add(i, 1) end return sum end");
    for (auto _ : state) {
        lua_getglobal(lua, "callApp");
        lua_pushinteger(lua, NUM_CALLS);
        lua_pcall(lua, 1, 1, 0);
        benchmark::DoNotOptimize(lua_tointeger(lua, -1));
        lua_settop(lua, 0);
    }
    lua_close(lua);
    state.SetItemsProcessed(state.iterations() * NUM_CALLS);
}
BENCHMARK(LuaCallsC)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
