/*
 * Collects a description of the build, the system, the processor and the graphics adapters in one
 * static record and answers queries from it. System::init() fills the record from uname, sysinfo,
 * CPUID and small files in sysfs; the getters hand out what is stored, and shutdown() empties it.
 * The processor text doubles as the feature list: appendFeatures() adds words to it and the has
 * functions search for them. Before init() and after shutdown() the texts are empty and the
 * numbers zero. Nothing locks the record, so init() and shutdown() must not overlap with readers.
 */
#include "corelib/SystemInfo.h"
#include "corelib/Dir.h"
#include "corelib/Timer.h"

#include <algorithm>
#include <cpuid.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <x86intrin.h>

#ifndef VELORIN_REVISION
#define VELORIN_REVISION 0
#endif

namespace {

// appendText() takes this as the size of its target, so each text passed to it needs a buffer of
// this size.
constexpr int INFO_TEXT_SIZE = 1024;
constexpr int MAX_ADAPTERS = 16;

struct Record {
    int initialized;
    char binaryInfo[INFO_TEXT_SIZE];
    char systemInfo[INFO_TEXT_SIZE];
    int systemMemory;
    char cpuInfo[INFO_TEXT_SIZE];
    int cpuFrequency;
    int cpuCount;
    char gpuInfo[INFO_TEXT_SIZE];
    int gpuMemory;
    int gpuCount;
};

Record record;

// Index of a register within the four words of a CPUID leaf. setBrand() copies whole leaves as
// text, so this order must stay the order in memory.
enum { EAX, EBX, ECX, EDX };

// The attribute lets the compiler check the arguments against the format.
void appendText(char *text, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Appends at the terminator, so text has to hold a string already. What does not fit is cut off:
// the used length is at most 1023, which leaves room for the terminator. The arguments must not
// point into text itself, since vsnprintf() does not allow overlap.
void appendText(char *text, const char *format, ...) {
    size_t used = strlen(text);
    va_list args;
    va_start(args, format);
    vsnprintf(text + used, INFO_TEXT_SIZE - used, format, args);
    va_end(args);
}

// The first line of a small system file, without its line end; empty when it cannot be read.
void readLine(const char *path, char *line, int size) {
    line[0] = '\0';
    if (FILE *file = fopen(path, "r")) {
        // A read that fails after a successful open can leave the buffer undefined, so it is
        // emptied again.
        if (fgets(line, size, file) == nullptr)
            line[0] = '\0';
        fclose(file);
    }
    line[strcspn(line, "\n")] = '\0';
}

// PRETTY_NAME of os-release, without its quotes.
void readOSName(char *name, int size) {
    name[0] = '\0';
    FILE *file = fopen("/etc/os-release", "r");
    if (file == nullptr)
        file = fopen("/usr/lib/os-release", "r");
    if (file == nullptr)
        return;
    char line[INFO_TEXT_SIZE];
    while (fgets(line, sizeof(line), file)) {
        if (strncmp(line, "PRETTY_NAME=", 12) != 0)
            continue;
        // Steps over the 12 characters of the key and over an opening quote if there is one. The
        // cut at a quote or line end then serves quoted and plain values alike. The loop goes on,
        // so a later entry would replace this one.
        char *value = line + 12 + (line[12] == '"');
        value[strcspn(value, "\"\n")] = '\0';
        snprintf(name, size, "%s", value);
    }
    fclose(file);
}

// A plain substring search: "MMX" is also found in "MMX+" and "SSE" in "SSE2". Renaming a word in
// appendFeatures() therefore changes the answers of the has functions.
int cpuHas(const char *word) {
    return strstr(record.cpuInfo, word) != nullptr;
}

int bit(unsigned int word, int n) {
    return (word >> n) & 1;
}

// Brand strings are padded with blanks, at the front by some vendors and at the end by others.
void setBrand(char *text, const SystemCPUID &cpuid) {
    unsigned int maximum = cpuid.extended[0][EAX];
    char brand[49] = {};
    // Each of the three leaves holds 16 characters, so leaf 0x80000003 goes to offset 16. The 49th
    // byte stays zero and ends the string even when all 48 are used.
    for (unsigned int leaf = 0x80000002; leaf <= 0x80000004 && leaf <= maximum; leaf++)
        memcpy(brand + (leaf - 0x80000002) * 16, cpuid.extended[leaf - 0x80000000], 16);
    for (int end = static_cast<int>(strlen(brand)) - 1; end >= 0 && brand[end] == ' '; end--)
        brand[end] = '\0';
    snprintf(text, INFO_TEXT_SIZE, "%s", brand + strspn(brand, " "));
}

// The twelve letters lie in EBX, EDX and ECX, in this order. Copying the registers by index would
// swap the middle and the last four letters.
void setVendor(char *text, const SystemCPUID &cpuid) {
    char vendor[13] = {};
    memcpy(vendor, &cpuid.basic[0][EBX], 4);
    memcpy(vendor + 4, &cpuid.basic[0][EDX], 4);
    memcpy(vendor + 8, &cpuid.basic[0][ECX], 4);
    if (strcmp(vendor, "AuthenticAMD") == 0)
        snprintf(text, INFO_TEXT_SIZE, "AMD CPU");
    else if (strcmp(vendor, "GenuineIntel") == 0)
        snprintf(text, INFO_TEXT_SIZE, "Intel CPU");
    else
        snprintf(text, INFO_TEXT_SIZE, "%s", vendor + strspn(vendor, " "));
}

// Counter ticks per microsecond are megahertz: 300,000,000 ticks in 100,000 microseconds give
// 3000. The elapsed time is measured because a sleep can last longer than asked. The call blocks
// for about a tenth of a second, and a clock that did not advance gives 1000 instead of a division
// by zero.
int measureFrequency() {
    long long time = Timer::getTime();
    unsigned long long counter = __rdtsc();
    Timer::usleep(100000);
    long long elapsed = Timer::getTime() - time;
    return elapsed > 0 ? static_cast<int>((__rdtsc() - counter) / elapsed) : 1000;
}

/* AVX needs the instruction set (leaf 1 ecx bit 28) and a system that saves the wide registers
 * on a task switch: the system's enabling of extended state (ecx bit 27) and the SSE and AVX
 * state bits 1 and 2 of the extended control register.
 */
int hasAVXState(const SystemCPUID &cpuid) {
    unsigned int ecx = cpuid.basic[1][ECX];
    // Both state bits have to be set, hence the comparison with 6. When bit 27 is clear,
    // SystemCPUID::read() leaves xcr0 at zero.
    return bit(ecx, 27) && bit(ecx, 28) && (cpuid.xcr0 & 6) == 6;
}

void appendFeatures(char *text, const SystemCPUID &cpuid) {
    unsigned int ecx = cpuid.basic[1][ECX];
    unsigned int edx = cpuid.basic[1][EDX];
    // The extended feature words count only when the processor reports that leaf; otherwise they
    // are zero and their features absent.
    int extended = cpuid.extended[0][EAX] >= 0x80000001;
    unsigned int extendedEcx = extended ? cpuid.extended[1][ECX] : 0;
    unsigned int extendedEdx = extended ? cpuid.extended[1][EDX] : 0;
    // Each word brings its own leading blank, so the list can be appended directly to the name.
    // For MMX and 3DNow! the conditions exclude each other: the "+" form replaces the plain one,
    // and a search for the plain word still finds it.
    const struct {
        int present;
        const char *word;
    } features[] = {
        {bit(extendedEdx, 22), " MMX+"},
        {!bit(extendedEdx, 22) && bit(edx, 23), " MMX"},
        {bit(extendedEdx, 30), " 3DNow!+"},
        {!bit(extendedEdx, 30) && bit(extendedEdx, 31), " 3DNow!"},
        {bit(edx, 25), " SSE"},
        {bit(edx, 26), " SSE2"},
        {bit(ecx, 0), " SSE3"},
        {bit(ecx, 9), " SSSE3"},
        {bit(ecx, 19), " SSE41"},
        {bit(ecx, 20), " SSE42"},
        {bit(extendedEcx, 6), " SSE4A"},
        {bit(extendedEcx, 11), " SSE5"},
        {hasAVXState(cpuid), " AVX"},
        {bit(edx, 28), " HTT"},
    };
    for (const auto &feature : features) {
        if (feature.present)
            appendText(text, "%s", feature.word);
    }
}

// The format has to contain one %d for the processor number. A missing file reads as an empty
// line, so it gives -1 just like text that is no number.
int readNumber(const char *format, int cpu) {
    char path[256];
    char line[64];
    snprintf(path, sizeof(path), format, cpu);
    readLine(path, line, sizeof(line));
    int number = -1;
    return sscanf(line, "%d", &number) == 1 ? number : -1;
}

// One physical core: its package and its core number within the package.
long long coreKey(int cpu) {
    int package = readNumber("/sys/devices/system/cpu/cpu%d/topology/physical_package_id", cpu);
    int core = readNumber("/sys/devices/system/cpu/cpu%d/topology/core_id", cpu);
    if (package < 0 || core < 0)
        return -1 - cpu;
    return (static_cast<long long>(package) << 32) | static_cast<unsigned int>(core);
}

// "card" and its number: the adapters, not their connectors ("card0-HDMI-A-1").
int isCard(const char *entry) {
    if (strncmp(entry, "card", 4) != 0)
        return 0;
    // The entry is expected with its closing slash: "card0/" passes, while "card/" lacks a number
    // and "card0-HDMI-A-1/" goes on after it.
    size_t digits = strspn(entry + 4, "0123456789");
    return digits > 0 && strcmp(entry + 4 + digits, "/") == 0;
}

// One adapter from its sysfs device folder: "PCI vendor:device" and the driver with its version.
int readAdapter(const char *card, char *text, int &memory) {
    char path[INFO_TEXT_SIZE];
    char vendor[64];
    char device[64];
    snprintf(path, sizeof(path), "%sdevice/vendor", card);
    readLine(path, vendor, sizeof(vendor));
    snprintf(path, sizeof(path), "%sdevice/device", card);
    readLine(path, device, sizeof(device));
    if (vendor[0] == '\0')
        return 0;
    // Drops a leading "0x" from both numbers.
    snprintf(text, INFO_TEXT_SIZE, "PCI %s:%s", vendor + 2 * (strncmp(vendor, "0x", 2) == 0),
             device + 2 * (strncmp(device, "0x", 2) == 0));
    char driver[256];
    snprintf(path, sizeof(path), "%sdevice/driver", card);
    // readlink() does not terminate its result, so one byte is kept free for that. The last part
    // of the link target is the name of the driver.
    ssize_t size = readlink(path, driver, sizeof(driver) - 1);
    if (size > 0) {
        driver[size] = '\0';
        const char *name = strrchr(driver, '/') ? strrchr(driver, '/') + 1 : driver;
        char version[64];
        snprintf(path, sizeof(path), "/sys/module/%s/version", name);
        readLine(path, version, sizeof(version));
        appendText(text, " %s%s%s", name, version[0] ? " " : "", version);
    }
    char vram[64];
    snprintf(path, sizeof(path), "%sdevice/mem_info_vram_total", card);
    readLine(path, vram, sizeof(vram));
    // Bytes to megabytes: 8589934592 >> 20 is 8192. If the driver offers no such file, the line is
    // empty and the memory becomes 0.
    memory = static_cast<int>(strtoull(vram, nullptr, 10) >> 20);
    return 1;
}

} // namespace

// Reads the basic and the extended range in the same way: the first leaf of each gives the highest
// supported leaf in EAX, which bounds the loop. Leaves beyond it stay zero, so their feature bits
// read as absent.
SystemCPUID SystemCPUID::read() {
    SystemCPUID cpuid = {};
    for (unsigned int base : {0u, 0x80000000u}) {
        unsigned int(*leaves)[4] = base ? cpuid.extended : cpuid.basic;
        int count = base ? 5 : 2;
        unsigned int *first = leaves[0];
        __cpuid(base, first[EAX], first[EBX], first[ECX], first[EDX]);
        for (int i = 1; i < count && base + i <= first[EAX]; i++)
            __cpuid(base + i, leaves[i][EAX], leaves[i][EBX], leaves[i][ECX], leaves[i][EDX]);
    }
    // xgetbv is an invalid instruction unless the system has enabled extended state, which this
    // bit reports. Removing the test would crash such machines.
    if (bit(cpuid.basic[1][ECX], 27)) {
        unsigned int low, high;
        asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        cpuid.xcr0 = (static_cast<unsigned long long>(high) << 32) | low;
    }
    return cpuid;
}

// The builders write an "Unknown" text for what they cannot detect, so a missing source does not
// make init() fail. They start their texts anew, so a repeated call does not append to old ones.
int System::init() {
    build_binary_info();
    build_system_info();
    build_cpu_info(SystemCPUID::read());
    build_gpu_info();
    record.initialized = 1;
    return record.systemInfo[0] && record.cpuInfo[0] && record.gpuInfo[0];
}

void System::shutdown() {
    // The record is cleared in place: pointers handed out by the getters stay valid but now show
    // empty texts.
    record = Record{};
}

void System::build_binary_info() {
    snprintf(record.binaryInfo, INFO_TEXT_SIZE, "Linux %dbit",
             static_cast<int>(sizeof(void *) * 8));
#if defined(__clang__)
    appendText(record.binaryInfo, " Clang %s", __clang_version__);
#else
    appendText(record.binaryInfo, " GCC %s", __VERSION__);
#endif
#ifdef NDEBUG
    appendText(record.binaryInfo, " Release");
#else
    appendText(record.binaryInfo, " Debug");
#endif
    // The date is that of compiling this source file.
    appendText(record.binaryInfo, " %s r%d", __DATE__, VELORIN_REVISION);
}

void System::build_system_info() {
    struct utsname name;
    if (uname(&name) != 0) {
        snprintf(record.systemInfo, INFO_TEXT_SIZE, "Unknown Linux OS");
    } else {
        char distribution[INFO_TEXT_SIZE];
        readOSName(distribution, sizeof(distribution));
        snprintf(record.systemInfo, INFO_TEXT_SIZE, "%s %s", name.sysname, name.release);
        if (distribution[0])
            appendText(record.systemInfo, " (%s)", distribution);
        // This is the machine the kernel reports, such as "x86_64", whereas the width in the
        // binary text is the pointer size of this program.
        appendText(record.systemInfo, strstr(name.machine, "64") ? " 64bit" : " 32bit");
    }
    struct sysinfo memory;
    record.systemMemory = 0;
    // totalram counts units of mem_unit bytes. The product is formed in 64 bits before the shift
    // to megabytes.
    if (sysinfo(&memory) == 0)
        record.systemMemory = static_cast<int>(
            (static_cast<unsigned long long>(memory.totalram) * memory.mem_unit) >> 20);
    if (record.systemMemory == 0)
        record.systemMemory = 256;
}

// The order matters: setVendor() and setBrand() overwrite the text, while the frequency and the
// features are appended. The vendor name remains only where the processor has no brand string.
void System::build_cpu_info(const SystemCPUID &cpuid) {
    record.cpuFrequency = 1000;
    setVendor(record.cpuInfo, cpuid);
    if (cpuid.extended[0][EAX] >= 0x80000002)
        setBrand(record.cpuInfo, cpuid);
    if (cpuid.basic[0][EAX] > 0) {
        // Bit 4 reports the time-stamp counter that measureFrequency() reads. Without it the
        // frequency stays at 1000 and is not shown in the text.
        if (bit(cpuid.basic[1][EDX], 4)) {
            record.cpuFrequency = measureFrequency();
            appendText(record.cpuInfo, " %dMHz", record.cpuFrequency);
        }
        appendFeatures(record.cpuInfo, cpuid);
    }
    record.cpuCount = count_cores();
    if (record.cpuInfo[0] == '\0')
        snprintf(record.cpuInfo, INFO_TEXT_SIZE, "Unknown CPU");
}

/* Physical cores among the processors this process may run on: a worker per hyper-thread
 * would only share a core's units with another.
 */
int System::count_cores() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return 1;
    // Static to keep the array off the stack, so two threads must not count at the same time.
    static long long keys[CPU_SETSIZE];
    int count = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        long long key = coreKey(cpu);
        // Processors of the same core have equal keys and only the first is stored: 8 processors
        // on 4 cores with two threads each give 4.
        if (std::find(keys, keys + count, key) == keys + count)
            keys[count++] = key;
    }
    return count > 0 ? count : 1;
}

void System::build_gpu_info() {
    Dir dir;
    char texts[MAX_ADAPTERS][INFO_TEXT_SIZE];
    const char *names[MAX_ADAPTERS];
    int memories[MAX_ADAPTERS];
    int num = 0;
    if (dir.open("/sys/class/drm/")) {
        for (int i = 0; i < dir.getNumDirs() && num < MAX_ADAPTERS; i++) {
            // getDirName() gives the whole path, so the folder is skipped before the name is
            // tested.
            if (!isCard(dir.getDirName(i) + strlen("/sys/class/drm/")))
                continue;
            // An adapter that cannot be read does not advance num, so the next one reuses its
            // slot.
            if (readAdapter(dir.getDirName(i), texts[num], memories[num])) {
                names[num] = texts[num];
                num++;
            }
        }
        dir.close();
    }
    // Also called with no adapters at all, so that the default values are set.
    build_gpu_info(num, names, memories);
}

// Keeps the largest memory, not the sum. The count grows when a text equals everything collected
// so far: two equal adapters A give "A" and 2, while A and B give "A/B" and 1.
void System::build_gpu_info(int num, const char *const *texts, const int *memories) {
    record.gpuInfo[0] = '\0';
    record.gpuMemory = 0;
    record.gpuCount = 1;
    for (int i = 0; i < num; i++) {
        if (memories[i] > record.gpuMemory)
            record.gpuMemory = memories[i];
        if (strcmp(texts[i], record.gpuInfo) == 0)
            record.gpuCount++;
        else
            appendText(record.gpuInfo, "%s%s", record.gpuInfo[0] ? "/" : "", texts[i]);
    }
    if (record.gpuInfo[0] == '\0')
        snprintf(record.gpuInfo, INFO_TEXT_SIZE, "Unknown GPU");
    if (record.gpuMemory == 0)
        record.gpuMemory = 256;
}

// The getters return pointers into the record; callers must not free them.
const char *System::getBinaryInfo() {
    return record.binaryInfo;
}
const char *System::getSystemInfo() {
    return record.systemInfo;
}
// In megabytes; 256 when the system did not tell.
int System::getSystemMemory() {
    return record.systemMemory;
}
const char *System::getCPUInfo() {
    return record.cpuInfo;
}
// In megahertz; 1000 when it could not be measured.
int System::getCPUFrequency() {
    return record.cpuFrequency;
}
int System::getCPUCount() {
    return record.cpuCount;
}
const char *System::getGPUInfo() {
    return record.gpuInfo;
}
// In megabytes, for the adapter with the most memory; 256 when none reported a size.
int System::getGPUMemory() {
    return record.gpuMemory;
}
int System::getGPUCount() {
    return record.gpuCount;
}

int System::hasMMX() {
    return cpuHas("MMX");
}
int System::hasSSE() {
    return cpuHas("SSE");
}
int System::hasSSE2() {
    return cpuHas("SSE2");
}
int System::hasSSE3() {
    return cpuHas("SSE3");
}
int System::hasSSE4() {
    return cpuHas("SSE4");
}
int System::hasSSE5() {
    return cpuHas("SSE5");
}
// The word is written only if the system also saves the AVX registers, so a processor with AVX can
// still give 0 here.
int System::hasAVX() {
    return cpuHas("AVX");
}
int System::has3DNow() {
    return cpuHas("3DNow!");
}
int System::hasAltiVec() {
    return cpuHas("AltiVec");
}
int System::hasNeon() {
    return cpuHas("neon");
}
