// Fuzz target of the texts the GUI's dialogs read: the input's lines go to the colour dialog's
// web colour and palette and to the file dialog's filter and tabs, the file dialog browsing a
// small tree made in the temporary directory (its current directory). Every colour stays in
// 0..1, the web colour is six or eight hexadecimal digits that read back to themselves, the
// palette text lists 16 entries of "#" and six or eight digits; the file dialog keeps a tab on
// an existing directory, and its tabs as text restore themselves. The dialogs take C strings,
// so a line ends at its first NUL byte. The current directory is the tree's only while an
// input runs: libFuzzer reads its corpus by relative paths between inputs.

#include "corelib/Dir.h"
#include "fuzz/FuzzInput.h"
#include "gui/WidgetDialogColor.h"
#include "gui/WidgetDialogFile.h"
#include "gui/WidgetTabBox.h"
#include "render/core/NULLGui.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool dialogHexDigits(const std::string &text) {
    if (text.size() != 6 && text.size() != 8)
        return false;
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The lines of the input, at most count of them (the last takes the rest).
std::vector<std::string> dialogLines(const std::string &input, size_t count) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (lines.size() + 1 < count) {
        const size_t end = input.find('\n', at);
        if (end == std::string::npos)
            break;
        lines.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    lines.push_back(at <= input.size() ? input.substr(at) : "");
    lines.resize(count);
    for (std::string &line : lines)
        line.resize(std::strlen(line.c_str()));
    return lines;
}

// The tree's directory while it lives; the directory it found afterwards.
class DialogDirectory {
public:
    explicit DialogDirectory(const std::string &root) {
        FUZZ_CHECK(getcwd(found, sizeof(found)) != nullptr);
        FUZZ_CHECK(Dir::chdir(root.c_str()));
    }
    ~DialogDirectory() { FUZZ_CHECK(Dir::chdir(found)); }
    DialogDirectory(const DialogDirectory &) = delete;
    DialogDirectory &operator=(const DialogDirectory &) = delete;

private:
    char found[4096];
};

// A tree to browse: a.png, b.TGA, sub/c.txt, .hidden, under the temporary directory; its path.
std::string dialogTree() {
    const char *tmp = std::getenv("TMPDIR");
    const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_dialog_tree";
    Dir::mkdir(root.c_str());
    Dir::mkdir((root + "/sub").c_str());
    for (const char *name : {"/a.png", "/b.TGA", "/sub/c.txt", "/.hidden"}) {
        if (FILE *file = std::fopen((root + name).c_str(), "wb"))
            std::fclose(file);
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The dialog and its font are made once per process.
    static NULLGui gui;
    static WidgetDialogColor dialog(&gui);
    static const std::string tree = dialogTree();
    DialogDirectory directory(tree);
    static WidgetDialogFile files(&gui);
    const std::vector<std::string> lines =
        dialogLines(std::string(reinterpret_cast<const char *>(data), size), 4);
    const std::string &web = lines[0], &palette = lines[1];

    dialog.setWebColor(web.c_str());
    for (int c = 0; c < 4; c++)
        FUZZ_CHECK(dialog.getColor()[c] >= 0.0f && dialog.getColor()[c] <= 1.0f);
    const std::string shown = dialog.getWebColor();
    FUZZ_CHECK(dialogHexDigits(shown));
    dialog.setWebColor(shown.c_str());
    FUZZ_CHECK(shown == dialog.getWebColor());

    dialog.setPaletteColors(palette.c_str());
    const std::string text = dialog.getPaletteColors();
    size_t at = 0;
    for (int i = 0; i < WidgetDialogColor::NUM_SWATCHES; i++) {
        const size_t end = text.find(';', at);
        FUZZ_CHECK(end != std::string::npos && text[at] == '#');
        FUZZ_CHECK(dialogHexDigits(text.substr(at + 1, end - at - 1)));
        at = end + 1;
    }
    FUZZ_CHECK(at == text.size());

    files.setFilter(lines[2].c_str());
    FUZZ_CHECK(files.getFilter() == lines[2]);
    files.setTabs(lines[3].c_str());
    FUZZ_CHECK(files.getTabBox()->getNumTabs() >= 1);
    const std::string path = files.getPath();
    FUZZ_CHECK(!path.empty() && path[0] == '/' && path.back() == '/');
    FUZZ_CHECK(Dir::isDir(path.c_str()));
    const std::string tabs = files.getTabs();
    files.setTabs(tabs.c_str());
    FUZZ_CHECK(tabs == files.getTabs());
    return 0;
}
