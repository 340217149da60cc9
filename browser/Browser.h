/* Browser: the launcher's window. It shows one local HTML page that its configuration names
 * (BrowserConfig.h) and starts the command lines the page asks for as processes of their own;
 * nothing but the command line reaches them.
 *
 * The page is given the JavaScript object "Browser" (this object's slots) and its "app://"
 * links start programs; both belong to the configured page in the main frame alone. Frames,
 * pages reached by navigation ("view://" links turn into web addresses) and windows a script
 * opens never get them, so content from elsewhere cannot start processes.
 *
 * Rules of use:
 * - Make one on the stack of main with the configuration's path: a configuration error shows
 *   the "Error" box and ends the process with exit code 1 before the constructor returns.
 * - Command lines are split into words at spaces (double quotes group, nothing is expanded)
 *   and never run through a shell; a program named without "/" is looked for beside the
 *   launcher, then on PATH.
 */

#pragma once

#include "browser/BrowserConfig.h"

#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QUrl>

class BrowserWebView;
class QWebFrame;

class Browser : public QMainWindow {
    Q_OBJECT

public:
    explicit Browser(const QString &path);

public slots:
    int getWidth();
    int getHeight();
    QString getDirectory();
    QString getPlatform();
    QString getArch();
    int isArgument(const QString &name);
    QString getArgument(const QString &name);
    void runProcess(const QString &name, int detached);

    void javaScriptWindowObjectCleared();
    void linkClicked(const QUrl &url);

private:
    // Shows the box titled "Error" and ends the process with exit code 1.
    [[noreturn]] void fail(const QString &text);
    void applyWindow(const BrowserWindowSettings &settings);
    void setUpPage(const BrowserConfig &config);
    BrowserPlaceholders placeholders() const;
    // Whether the main frame shows the configured page.
    bool showsPage() const;
    // The clicked address as the page wrote it, percent escapes decoded.
    QString linkText(const QUrl &url) const;
    // Starts the command line detached; false when it cannot start.
    bool startDetached(const QString &line);
    void warnCannotRun(const QString &command);

    QString platform;
    QString arch;
    QMap<QString, QString> arguments;
    BrowserWebView *view = nullptr;
    // The address the configured page was shown at, and whether the view has since left it.
    QUrl page_url;
    bool navigated = false;
};
