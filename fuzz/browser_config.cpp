// Fuzz target: the launcher's configuration files, read with their window settings, arguments
// and inline page.

#include "browser/BrowserConfig.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BrowserConfig config;
    QString error;
    QByteArray text(reinterpret_cast<const char *>(data), int(size));
    if (parseBrowserConfig(text, "launcher.xml", config, error)) {
        QString page;
        browserPageText(config, page, error);
        FUZZ_CHECK(config.window.width.has_value() == config.window.height.has_value());
        FUZZ_CHECK(!config.window.sizeable || config.window.width);
    } else {
        FUZZ_CHECK(!error.isEmpty());
    }
    return 0;
}
