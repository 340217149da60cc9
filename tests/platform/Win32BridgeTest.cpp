// The Win32 bridge inside Wine: libraries load and free through it on the main thread, every
// other thread is refused with a message instead of crashing the process, the prefix holds the
// harness's settings, and the engine library needs no Wine library of its own.

#include "platform/Win32Bridge.h"

#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#define NOMINMAX
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Win32Bridge, LoadsFindsAndFreesOnTheMainThread) {
    ASSERT_EQ(Win32Bridge::isBound(), 1);
    EXPECT_EQ(Win32Bridge::isMainThread(), 1);
    EXPECT_EQ(Win32Bridge::getModule("d3dx9_42.dll"), nullptr);
    Win32Bridge::Module module = Win32Bridge::load("d3dx9_42.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Win32Bridge::getModule("d3dx9_42.dll"), module);
    EXPECT_NE(Win32Bridge::find(module, "D3DXCheckVersion"), nullptr);
    EXPECT_EQ(Win32Bridge::find(module, "NoSuchFunction"), nullptr);
    EXPECT_EQ(Win32Bridge::free(module), 1);
    EXPECT_EQ(Win32Bridge::getModule("d3dx9_42.dll"), nullptr);
    EXPECT_EQ(Win32Bridge::load("no_such_library.dll"), nullptr);
    EXPECT_NE(Win32Bridge::findUser32("CreateWindowExA"), nullptr);
    EXPECT_NE(Win32Bridge::findKernel32("GetModuleHandleA"), nullptr);
}

// Wine ends the process when a thread it did not create calls into Win32: the bridge refuses
// each operation on such a thread, logs it and answers nothing. Bound again, it has loaded
// neither user32 nor kernel32 for itself, and the refusals name what was asked all the same.
TEST(Win32Bridge, AnotherThreadIsRefusedWithAMessage) {
    velorin_set_win32(Win32Bridge::findKernel32("LoadLibraryA"),
                      Win32Bridge::findKernel32("GetProcAddress"),
                      Win32Bridge::findKernel32("FreeLibrary"));
    ASSERT_EQ(Win32Bridge::isBound(), 1);
    Win32Bridge::Module kernel32 = Win32Bridge::load("kernel32.dll");
    ASSERT_NE(kernel32, nullptr);
    LogRecorder log;
    std::vector<void *> answers;
    int main_thread = 1;
    std::thread worker([&] {
        main_thread = Win32Bridge::isMainThread();
        answers.push_back(Win32Bridge::load("d3d11.dll"));
        answers.push_back(Win32Bridge::find(kernel32, "GetTickCount"));
        answers.push_back(reinterpret_cast<void *>(intptr_t(Win32Bridge::free(kernel32))));
        answers.push_back(Win32Bridge::getModule("kernel32.dll"));
        answers.push_back(Win32Bridge::findUser32("CreateWindowExA"));
    });
    worker.join();
    EXPECT_EQ(main_thread, 0);
    EXPECT_EQ(answers, std::vector<void *>(5, nullptr));
    EXPECT_EQ(log.texts("we"),
              (std::vector<std::string>{
                  "Win32Bridge::load(): \"d3d11.dll\" asked from another thread\n",
                  "Win32Bridge::find(): \"GetTickCount\" asked from another thread\n",
                  "Win32Bridge::free(): asked from another thread\n",
                  "Win32Bridge::getModule(): \"kernel32.dll\" asked from another thread\n",
                  "Win32Bridge::find(): \"CreateWindowExA\" asked from another thread\n"}));
    EXPECT_EQ(Win32Bridge::getModule("d3d11.dll"), nullptr);
    EXPECT_EQ(Win32Bridge::free(kernel32), 1);
}

// An unbound bridge (plain Linux) loads nothing and says nothing; binding again brings the
// launcher's functions back.
TEST(Win32Bridge, UnboundLoadsNothing) {
    void *load = Win32Bridge::findKernel32("LoadLibraryA");
    void *find = Win32Bridge::findKernel32("GetProcAddress");
    void *free = Win32Bridge::findKernel32("FreeLibrary");
    ASSERT_NE(load, nullptr);
    int generation = Win32Bridge::getGeneration();
    LogRecorder log;
    velorin_set_win32(nullptr, nullptr, nullptr);
    EXPECT_EQ(Win32Bridge::isBound(), 0);
    EXPECT_EQ(Win32Bridge::isMainThread(), 0);
    EXPECT_EQ(Win32Bridge::load("kernel32.dll"), nullptr);
    EXPECT_EQ(Win32Bridge::findUser32("CreateWindowExA"), nullptr);
    EXPECT_TRUE(log.reports.empty());
    velorin_set_win32(load, find, free);
    EXPECT_EQ(Win32Bridge::isBound(), 1);
    EXPECT_EQ(Win32Bridge::getGeneration(), generation + 2);
    EXPECT_NE(Win32Bridge::findUser32("CreateWindowExA"), nullptr);
}

// The prefix of the run destroys windows without waiting for a window manager (there is none)
// and gives the adapter its video memory.
TEST(Win32Bridge, ThePrefixHoldsTheHarnessSettings) {
    using GetValue = LONG(WINAPI *)(HKEY, const char *, const char *, DWORD, DWORD *, void *,
                                    DWORD *);
    Win32Bridge::Module advapi32 = Win32Bridge::load("advapi32.dll");
    ASSERT_NE(advapi32, nullptr);
    auto get_value = reinterpret_cast<GetValue>(Win32Bridge::find(advapi32, "RegGetValueA"));
    ASSERT_NE(get_value, nullptr);
    const std::vector<std::vector<std::string>> settings = {
        {"Software\\Wine\\X11 Driver", "Managed", "N"},
        {"Software\\Wine\\Direct3D", "VideoMemorySize", "1024"}};
    for (const std::vector<std::string> &setting : settings) {
        char value[64] = {};
        DWORD size = sizeof(value);
        EXPECT_EQ(get_value(HKEY_CURRENT_USER, setting[0].c_str(), setting[1].c_str(),
                            RRF_RT_REG_SZ, nullptr, value, &size),
                  0)
            << setting[1];
        EXPECT_EQ(std::string(value), setting[2]);
    }
    Win32Bridge::free(advapi32);
}

TEST(Win32Bridge, TheEngineLibraryNeedsNoWineLibrary) {
    ProcessResult result = runProgram({"readelf", "-d", VELORIN_LIBRARY});
    ASSERT_EQ(result.status, 0) << result.output;
    ASSERT_NE(result.output.find("(NEEDED)"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("[libwine"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(".dll"), std::string::npos) << result.output;
    ProcessResult symbols = runProgram({"nm", "-D", "--undefined-only", VELORIN_LIBRARY});
    EXPECT_EQ(symbols.output.find("LoadLibrary"), std::string::npos);
}

} // namespace
