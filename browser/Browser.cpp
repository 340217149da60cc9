#include "browser/Browser.h"

#include "browser/BrowserWebView.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QDesktopServices>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include <cstdlib>

namespace {

// The build's processor family, as the page is told it.
#if defined(Q_PROCESSOR_X86_64)
const char *const BUILD_ARCH = "x64";
#else
const char *const BUILD_ARCH = "x86";
#endif

const QString APP_SCHEME = "app://";
const QString VIEW_SCHEME = "view://";

QString location(QStandardPaths::StandardLocation where) {
    return QStandardPaths::writableLocation(where);
}

QRect screenGeometry() {
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

Browser::Browser(const QString &path) {
    BrowserConfig config;
    QString error;
    if (!readBrowserConfig(path, config, error))
        fail(error);
    arguments = config.arguments;
    applyWindow(config.window);
    setUpPage(config);
}

void Browser::fail(const QString &text) {
    QMessageBox::critical(this, "Error", text, QMessageBox::Ok);
    std::exit(1);
}

void Browser::applyWindow(const BrowserWindowSettings &settings) {
    if (settings.width && settings.height) {
        resize(*settings.width, *settings.height);
        if (settings.sizeable && *settings.sizeable == 0) {
            setMinimumSize(*settings.width, *settings.height);
            setMaximumSize(*settings.width, *settings.height);
        }
    }
    if (settings.centered && *settings.centered != 0) {
        QRect frame = frameGeometry();
        frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        move(frame.topLeft());
    }
    if (settings.frame && *settings.frame == 0)
        setWindowFlags(Qt::FramelessWindowHint);
    if (settings.mask)
        setMask(QBitmap(*settings.mask));
    if (settings.icon)
        QApplication::setWindowIcon(QIcon(*settings.icon));
    if (settings.title)
        setWindowTitle(*settings.title);
}

void Browser::setUpPage(const BrowserConfig &config) {
    bool moveable = config.window.moveable && *config.window.moveable != 0;
    // The window owns the view as its central widget.
    view = new BrowserWebView(moveable ? this : nullptr, this);
    setCentralWidget(view);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    QWebPage *page = view->page();
    page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    connect(page->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &Browser::javaScriptWindowObjectCleared);
    connect(view, &QWebView::linkClicked, this, &Browser::linkClicked);
    QWebSettings *settings = page->settings();
    for (QWebSettings::WebAttribute attribute :
         {QWebSettings::JavascriptCanOpenWindows, QWebSettings::JavascriptCanAccessClipboard,
          QWebSettings::OfflineStorageDatabaseEnabled,
          QWebSettings::OfflineWebApplicationCacheEnabled, QWebSettings::LocalStorageEnabled,
          QWebSettings::LocalContentCanAccessRemoteUrls})
        settings->setAttribute(attribute, true);
    settings->setLocalStoragePath(location(QStandardPaths::DataLocation));

    QString text;
    QString error;
    if (!browserPageText(config, text, error))
        fail(error);
    platform = "linux";
    arch = BUILD_ARCH;
    page_url = QUrl::fromLocalFile(QFileInfo(config.path).absoluteFilePath());
    connect(page->mainFrame(), &QWebFrame::urlChanged, this, [this](const QUrl &url) {
        if (url != page_url)
            navigated = true;
    });
    view->setHtml(substitutePagePlaceholders(text, placeholders()), page_url);
}

BrowserPlaceholders Browser::placeholders() const {
    QRect screen = screenGeometry();
    return {{"$width", QString::number(screen.width())},
            {"$height", QString::number(screen.height())},
            {"$data", location(QStandardPaths::DataLocation)},
            {"$home", location(QStandardPaths::HomeLocation)},
            {"$desktop", location(QStandardPaths::DesktopLocation)},
            {"$documents", location(QStandardPaths::DocumentsLocation)},
            {"$directory", QDir::currentPath()},
            {"$platform", platform},
            {"$arch", arch}};
}

bool Browser::showsPage() const {
    return !navigated && view->page()->mainFrame()->url() == page_url;
}

int Browser::getWidth() {
    return screenGeometry().width();
}

int Browser::getHeight() {
    return screenGeometry().height();
}

QString Browser::getDirectory() {
    return QDir::currentPath();
}

QString Browser::getPlatform() {
    return platform;
}

QString Browser::getArch() {
    return arch;
}

int Browser::isArgument(const QString &name) {
    return arguments.contains(name) ? 1 : 0;
}

QString Browser::getArgument(const QString &name) {
    return arguments.value(name);
}

void Browser::javaScriptWindowObjectCleared() {
    if (showsPage())
        view->page()->mainFrame()->addToJavaScriptWindowObject("Browser", this);
}

bool Browser::startDetached(const QString &line) {
    BrowserCommand command = splitBrowserCommand(line);
    QString program = findBrowserProgram(command.program, QCoreApplication::applicationDirPath());
    return !program.isEmpty() && QProcess::startDetached(program, command.arguments);
}

void Browser::warnCannotRun(const QString &command) {
    QMessageBox::warning(this, "Error", QString("Can't run \"%1\" process").arg(command),
                         QMessageBox::Ok);
}

void Browser::runProcess(const QString &name, int detached) {
    if (detached != 0) {
        if (!startDetached(name))
            warnCannotRun(name);
        return;
    }
    BrowserCommand command = splitBrowserCommand(name);
    QString program = findBrowserProgram(command.program, QCoreApplication::applicationDirPath());
    if (program.isEmpty() || QProcess::execute(program, command.arguments) < 0)
        warnCannotRun(name);
}

/* A URL reads an "app://" link's program name as its host, in lower case ("app://MyTool" would
 * start "mytool"): the text is taken from the page's own link to this address, as it was
 * typed, so a command line keeps every character it was given. An address no link of the page
 * gives (a script's navigation) keeps the URL's reading.
 */
QString Browser::linkText(const QUrl &url) const {
    const QWebElementCollection links =
        view->page()->mainFrame()->findAllElements("a[href], area[href]");
    for (const QWebElement &link : links) {
        const QString href = link.attribute("href");
        if (QUrl(href) == url)
            return QUrl::fromPercentEncoding(href.toUtf8());
    }
    return QUrl::fromPercentEncoding(url.toEncoded());
}

void Browser::linkClicked(const QUrl &url) {
    QString text = linkText(url);
    if (text.startsWith(APP_SCHEME)) {
        if (!showsPage())
            return;
        QString command = text.mid(APP_SCHEME.size());
        if (!startDetached(QString(command).replace('?', ' ')))
            warnCannotRun(command);
    } else if (text.startsWith(VIEW_SCHEME)) {
        view->load(QUrl("http" + text.mid(4)));
    } else {
        QDesktopServices::openUrl(url);
    }
}
