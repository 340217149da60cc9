// The engine's allocator stays inside the library: every form of the global new and delete that
// an application calls is the C++ library's, never one of libVelorin_x86.so, in each build
// (a build on the engine's allocator, such as the release build, defines them in the engine).
// That no block is freed on the other side of the interface, the other client tests show in
// those builds: the engine's delete ends the process on a block it did not allocate, and the C++
// library's on one of the engine's pools.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <new>
#include <string>

namespace {

// The file of the shared object (or program) that holds the code at address.
std::string definingObject(void *address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return "(nowhere)";
    return info.dli_fname;
}

template <class Function>
void *codeAddress(Function function) {
    return reinterpret_cast<void *>(function);
}

TEST(ClientAllocator, GlobalNewAndDeleteAreTheApplicationsOwn) {
    using std::align_val_t;
    using std::nothrow_t;
    using std::size_t;
    const struct {
        const char *form;
        void *code;
    } operators[] = {
        {"new", codeAddress(static_cast<void *(*)(size_t)>(&::operator new))},
        {"new[]", codeAddress(static_cast<void *(*)(size_t)>(&::operator new[]))},
        {"new nothrow",
         codeAddress(static_cast<void *(*)(size_t, const nothrow_t &) noexcept>(&::operator new))},
        {"new aligned", codeAddress(static_cast<void *(*)(size_t, align_val_t)>(&::operator new))},
        {"delete", codeAddress(static_cast<void (*)(void *) noexcept>(&::operator delete))},
        {"delete[]", codeAddress(static_cast<void (*)(void *) noexcept>(&::operator delete[]))},
        {"sized delete",
         codeAddress(static_cast<void (*)(void *, size_t) noexcept>(&::operator delete))},
        {"sized delete[]",
         codeAddress(static_cast<void (*)(void *, size_t) noexcept>(&::operator delete[]))},
        {"delete aligned",
         codeAddress(static_cast<void (*)(void *, align_val_t) noexcept>(&::operator delete))},
    };
    for (const auto &entry : operators) {
        std::string object = definingObject(entry.code);
        EXPECT_EQ(object.find("libVelorin_x86"), std::string::npos)
            << "operator " << entry.form << " comes from " << object;
        EXPECT_NE(object, "(nowhere)") << "operator " << entry.form;
    }
}

} // namespace
