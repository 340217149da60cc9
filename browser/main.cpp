// The launcher: one window showing the page its configuration names (Browser.h).

#include "browser/Browser.h"
#include "browser/BrowserConfig.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QObject::connect(&application, &QApplication::lastWindowClosed, &application,
                     &QApplication::quit);
    Browser browser(browserConfigPath(QCoreApplication::arguments()));
    browser.show();
    application.exec();
    return 0;
}
