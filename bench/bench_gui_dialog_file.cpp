// The file dialog's relist of a directory of 10^4 files and 10^3 sub-directories (made once in
// the temporary directory), against GLib 2.74.
// - FileDialogListing: the listing, the sorting and the extension filter a relist does
//   (WidgetDialogFile::listNames, the filter ".png" of half the files); the peer reads the same
//   directory with g_dir_read_name, tells directories from files with g_file_test, sorts both
//   with g_ptr_array_sort (strcmp) and keeps the files g_str_has_suffix finds with ".png".
// - FileDialogRelist: the whole relist of the dialog on the null back end (setFilter, which
//   also fills the list box), measured beside them without a peer.

#include "gui/WidgetDialogFile.h"
#include "render/core/NULLGui.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int DIALOG_FILES = 10000;
constexpr int DIALOG_DIRS = 1000;

// The directory, made at the first use and removed at exit.
const std::string &dialogFolder() {
    static const std::string folder = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/velorin_bench_dialog/";
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        for (int i = 0; i < DIALOG_DIRS; i++)
            std::filesystem::create_directory(path + "dir" + std::to_string(i * 7919 % 100003));
        for (int i = 0; i < DIALOG_FILES; i++) {
            const std::string name = "file" + std::to_string(i * 104729 % 1000003) +
                                     (i % 2 ? ".png" : ".txt");
            if (FILE *file = std::fopen((path + name).c_str(), "wb"))
                std::fclose(file);
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dialogFolder(), ignored);
        });
        return path;
    }();
    return folder;
}

void BM_FileDialogListing(benchmark::State &state) {
    const std::string &folder = dialogFolder();
    const std::vector<String> extensions = {"png"};
    std::vector<std::string> dirs, files;
    for (auto _ : state) {
        WidgetDialogFile::listNames(folder.c_str(), extensions, 0, dirs, files);
        benchmark::DoNotOptimize(files.data());
    }
    if (dirs.size() != DIALOG_DIRS || files.size() != DIALOG_FILES / 2)
        state.SkipWithError("wrong listing");
}
BENCHMARK(BM_FileDialogListing)->Unit(benchmark::kMillisecond);

gint dialogCompare(gconstpointer a, gconstpointer b) {
    return std::strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

void BM_GLibListing(benchmark::State &state) {
    const std::string &folder = dialogFolder();
    size_t found_dirs = 0, found_files = 0;
    for (auto _ : state) {
        GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
        GPtrArray *dirs = g_ptr_array_new_with_free_func(g_free);
        GPtrArray *files = g_ptr_array_new_with_free_func(g_free);
        while (const gchar *name = g_dir_read_name(dir)) {
            if (name[0] == '.')
                continue;
            gchar *path = g_build_filename(folder.c_str(), name, nullptr);
            if (g_file_test(path, G_FILE_TEST_IS_DIR))
                g_ptr_array_add(dirs, g_strconcat(name, "/", nullptr));
            else if (g_str_has_suffix(name, ".png"))
                g_ptr_array_add(files, g_strdup(name));
            g_free(path);
        }
        g_dir_close(dir);
        g_ptr_array_sort(dirs, dialogCompare);
        g_ptr_array_sort(files, dialogCompare);
        found_dirs = dirs->len;
        found_files = files->len;
        benchmark::DoNotOptimize(files->pdata);
        g_ptr_array_free(dirs, TRUE);
        g_ptr_array_free(files, TRUE);
    }
    if (found_dirs != DIALOG_DIRS || found_files != DIALOG_FILES / 2)
        state.SkipWithError("wrong listing");
}
BENCHMARK(BM_GLibListing)->Unit(benchmark::kMillisecond);

void BM_FileDialogRelist(benchmark::State &state) {
    const std::string &folder = dialogFolder();
    NULLGui gui(VELORIN_SOURCE_DIR "/data/core/gui/");
    WidgetDialogFile dialog(&gui);
    dialog.setPath(folder.c_str());
    for (auto _ : state)
        dialog.setFilter(".png");
}
BENCHMARK(BM_FileDialogRelist)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
