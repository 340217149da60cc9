// System information of this machine (shown in the output), and the descriptions of processors
// and adapter sets given by their raw answers.

#include "corelib/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(System, DescribesThisMachine) {
    // Everything below depends on a successful init(), so a failure ends the test here.
    ASSERT_EQ(System::init(), 1);
    // These values differ from machine to machine, so they are printed for the reader, and below
    // only limits are checked.
    printf("binary_info   %s\n", System::getBinaryInfo());
    printf("system_info   %s\n", System::getSystemInfo());
    printf("system_memory %d MB\n", System::getSystemMemory());
    printf("cpu_info      %s\n", System::getCPUInfo());
    printf("cpu_frequency %d MHz\n", System::getCPUFrequency());
    printf("cpu_count     %d\n", System::getCPUCount());
    printf("gpu_info      %s\n", System::getGPUInfo());
    printf("gpu_memory    %d MB\n", System::getGPUMemory());
    printf("gpu_count     %d\n", System::getGPUCount());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(System::getSystemInfo()).rfind("Linux ", 0), 0u);
    EXPECT_GT(System::getSystemMemory(), 0);
    EXPECT_GT(strlen(System::getCPUInfo()), 0u);
    EXPECT_STRNE(System::getCPUInfo(), "Unknown CPU");
    EXPECT_GT(System::getCPUFrequency(), 0);
    EXPECT_GE(System::getCPUCount(), 1);
    EXPECT_GT(strlen(System::getGPUInfo()), 0u);
    // This holds without a known adapter too, because the description then falls back to 256 MB.
    EXPECT_GT(System::getGPUMemory(), 0);
    EXPECT_GE(System::getGPUCount(), 1);
    // Every x86-64 processor has SSE2, and the engine is built for no other.
    EXPECT_EQ(System::hasSSE2(), 1);
    EXPECT_EQ(System::hasSSE(), 1);
    EXPECT_EQ(System::hasNeon(), 0);
    System::shutdown();
    // shutdown() must clear the stored descriptions, so that a later test does not see values of
    // an earlier one.
    EXPECT_STREQ(System::getCPUInfo(), "");
    EXPECT_EQ(System::getCPUCount(), 0);
}

// Column numbers of the registers within each row of a SystemCPUID.
enum { EAX, EBX, ECX, EDX };

// Builds the raw answers of a processor with all feature bits clear. The processor instruction
// spreads the 12 vendor letters over EBX, EDX and ECX in this order, which differs from the column
// order. vendor must therefore have at least 12 characters.
SystemCPUID processor(const char *vendor, const char *brand) {
    SystemCPUID cpuid = {};
    cpuid.basic[0][EAX] = 1;
    memcpy(&cpuid.basic[0][EBX], vendor, 4);
    memcpy(&cpuid.basic[0][EDX], vendor + 4, 4);
    memcpy(&cpuid.basic[0][ECX], vendor + 8, 4);
    if (brand) {
        // The highest extended row is announced first; the brand text fills the three rows up to
        // it. Without a brand this stays 0.
        cpuid.extended[0][EAX] = 0x80000004;
        // Each row is 16 bytes, so offset 32 is row 2 and 48 bytes reach the end of row 4. strncpy
        // fills a shorter brand with zeros, but a brand of 48 characters would get no terminator.
        strncpy(reinterpret_cast<char *>(cpuid.extended) + 32, brand, 48);
    }
    return cpuid;
}

// A brand text wins over the vendor and loses its padding on both sides. Without one, two known
// vendors get a readable name and any other is shown as its 12 letters.
TEST(System, ProcessorName) {
    struct Case {
        const char *vendor;
        const char *brand;
        const char *text;
    } cases[] = {
        {"GenuineIntel", nullptr, "Intel CPU"},
        {"AuthenticAMD", nullptr, "AMD CPU"},
        {"CyrixInstead", nullptr, "CyrixInstead"},
        {"GenuineIntel", "      Intel(R) Xeon(R) CPU @ 2.20GHz", "Intel(R) Xeon(R) CPU @ 2.20GHz"},
        {"AuthenticAMD", "AMD EPYC 7B13 64-Core Processor                ",
         "AMD EPYC 7B13 64-Core Processor"},
    };
    for (const Case &c : cases) {
        System::build_cpu_info(processor(c.vendor, c.brand));
        EXPECT_STREQ(System::getCPUInfo(), c.text);
        // None of these processors reports a time stamp counter, so the frequency is the fallback
        // of 1000 MHz.
        EXPECT_EQ(System::getCPUFrequency(), 1000);
    }
    System::build_cpu_info(SystemCPUID{});
    EXPECT_STREQ(System::getCPUInfo(), "Unknown CPU");
    EXPECT_GE(System::getCPUCount(), 1);
    System::shutdown();
}

// Feature words from their bits; AVX needs the instruction bit, the system's extended-state
// bit and the enabled register state, never the SSE3 bit.
TEST(System, ProcessorFeatures) {
    struct Case {
        unsigned int ecx, edx, extendedEcx, extendedEdx;
        unsigned long long xcr0;
        const char *text;
    } cases[] = {
        {0, 1u << 23, 0, 0, 0, "CentaurHauls MMX"},
        {0, 1u << 23, 0, 1u << 22, 0, "CentaurHauls MMX+"},
        {0, 0, 0, 1u << 31, 0, "CentaurHauls 3DNow!"},
        {0, 0, 0, 3u << 30, 0, "CentaurHauls 3DNow!+"},
        {1u | 1u << 9 | 1u << 19 | 1u << 20, 3u << 25, 0, 0, 0,
         "CentaurHauls SSE SSE2 SSE3 SSSE3 SSE41 SSE42"},
        {0, 0, 1u << 6 | 1u << 11, 0, 0, "CentaurHauls SSE4A SSE5"},
        {1u << 27 | 1u << 28, 1u << 28, 0, 0, 7, "CentaurHauls AVX HTT"},
        {1u << 27 | 1u, 0, 0, 0, 7, "CentaurHauls SSE3"},
        {1u << 28, 0, 0, 0, 7, "CentaurHauls"},
        {1u << 27 | 1u << 28, 0, 0, 0, 3, "CentaurHauls"},
    };
    for (const Case &c : cases) {
        SystemCPUID cpuid = processor("CentaurHauls", nullptr);
        cpuid.basic[1][ECX] = c.ecx;
        cpuid.basic[1][EDX] = c.edx;
        // The extended rows end at the feature row, before the brand rows, so the text starts with
        // the vendor letters.
        cpuid.extended[0][EAX] = 0x80000001;
        cpuid.extended[1][ECX] = c.extendedEcx;
        cpuid.extended[1][EDX] = c.extendedEdx;
        cpuid.xcr0 = c.xcr0;
        System::build_cpu_info(cpuid);
        EXPECT_STREQ(System::getCPUInfo(), c.text);
    }
    System::shutdown();
}

TEST(System, FeatureTestsMatchWords) {
    SystemCPUID cpuid = processor("CentaurHauls", nullptr);
    // Only the SSE4.1 bit is set. hasSSE() still answers 1, as "SSE" is also the beginning of the
    // word "SSE41", whereas "SSE3" appears nowhere in the text.
    cpuid.basic[1][ECX] = 1u << 19;
    System::build_cpu_info(cpuid);
    EXPECT_STREQ(System::getCPUInfo(), "CentaurHauls SSE41");
    EXPECT_EQ(System::hasSSE4(), 1);
    EXPECT_EQ(System::hasSSE(), 1);
    EXPECT_EQ(System::hasSSE3(), 0);
    EXPECT_EQ(System::hasAVX(), 0);
    System::shutdown();
}

TEST(System, ProcessorWithTimeStampCounterReportsItsFrequency) {
    SystemCPUID cpuid = processor("GenuineIntel", nullptr);
    // Bit 4 of EDX announces the time stamp counter. The frequency then depends on the machine, so
    // the expected text is built from the value reported after the call.
    cpuid.basic[1][EDX] = 1u << 4;
    System::build_cpu_info(cpuid);
    EXPECT_EQ(std::string(System::getCPUInfo()),
              "Intel CPU " + std::to_string(System::getCPUFrequency()) + "MHz");
    System::shutdown();
}

TEST(System, AdapterSets) {
    struct Case {
        int num;
        // Entries from num onwards are null, so the function may read no further than num.
        const char *texts[3];
        int memories[3];
        const char *text;
        int memory;
        int count;
    } cases[] = {
        {0, {}, {}, "Unknown GPU", 256, 1},
        {1, {"A 1.0"}, {0}, "A 1.0", 256, 1},
        {2, {"A 1.0", "A 1.0"}, {512, 2048}, "A 1.0", 2048, 2},
        {2, {"A", "B"}, {1024, 512}, "A/B", 1024, 1},
        {3, {"A", "B", "B"}, {0, 0, 0}, "A/B/B", 256, 1},
    };
    for (const Case &c : cases) {
        System::build_gpu_info(c.num, c.texts, c.memories);
        EXPECT_STREQ(System::getGPUInfo(), c.text);
        EXPECT_EQ(System::getGPUMemory(), c.memory);
        EXPECT_EQ(System::getGPUCount(), c.count);
    }
    System::shutdown();
}

} // namespace
