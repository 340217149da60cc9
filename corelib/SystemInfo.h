/* System: the description of the build, the operating system, the processor and the graphics
 * adapters, gathered once at start-up and kept for the rest of the run.
 *
 * Rules of use:
 * - System::init runs on the main thread before any other thread starts, and shutdown after
 *   they end; in between the record is only read, from any thread.
 * - init measures the processor's frequency and so takes 100 ms.
 * - Nothing fails: what cannot be found keeps its default ("Unknown CPU", "Unknown GPU",
 *   1000 MHz, one core, 256 MB).
 * - The core count is the number of physical cores this process may run on.
 * - The feature tests look for a word in the processor text, so hasSSE is true for a text that
 *   lists only SSE2 and hasSSE4 for SSE41, SSE42 or SSE4A.
 * - build_cpu_info and build_gpu_info with arguments are the steps of init that take what the
 *   machine answered; they are public so that any processor and adapter set can be described.
 *   Each adapter is one text (name and driver version) and its memory in MB.
 */

#pragma once

// The answers of the processor identification instruction: eax, ebx, ecx, edx of the basic
// leaves 0 and 1 and of the extended leaves 0x80000000 to 0x80000004, and the extended control
// register 0 (read only when the system enables it, ecx bit 27 of leaf 1).
struct SystemCPUID {
    unsigned int basic[2][4];
    unsigned int extended[5][4];
    unsigned long long xcr0;

    static SystemCPUID read();
};

class System {
public:
    static int init();
    static void shutdown();

    static const char *getBinaryInfo();
    static const char *getSystemInfo();
    static int getSystemMemory();
    static const char *getCPUInfo();
    static int getCPUFrequency();
    static int getCPUCount();
    static const char *getGPUInfo();
    static int getGPUMemory();
    static int getGPUCount();

    static int hasMMX();
    static int hasSSE();
    static int hasSSE2();
    static int hasSSE3();
    static int hasSSE4();
    static int hasSSE5();
    static int hasAVX();
    static int has3DNow();
    static int hasAltiVec();
    static int hasNeon();

    static void build_cpu_info(const SystemCPUID &cpuid);
    static void build_gpu_info(int num, const char *const *texts, const int *memories);

private:
    static void build_binary_info();
    static void build_system_info();
    static void build_gpu_info();
    static int count_cores();
};
