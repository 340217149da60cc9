#include "browser/BrowserConfig.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstring>

namespace {

QString quoted(const QString &text) {
    return "\"" + text + "\"";
}

// Text that is no number counts as 0.
int elementNumber(const QDomElement &element) {
    return element.text().toInt(nullptr, 10);
}

std::optional<int> numberOf(const QDomElement &window, const char *name) {
    QDomElement element = window.firstChildElement(name);
    if (element.isNull())
        return std::nullopt;
    return elementNumber(element);
}

std::optional<QString> textOf(const QDomElement &window, const char *name) {
    QDomElement element = window.firstChildElement(name);
    if (element.isNull())
        return std::nullopt;
    return element.text();
}

BrowserWindowSettings readWindow(const QDomElement &window) {
    BrowserWindowSettings settings;
    std::optional<int> width = numberOf(window, "width");
    std::optional<int> height = numberOf(window, "height");
    if (width && height) {
        settings.width = width;
        settings.height = height;
        settings.sizeable = numberOf(window, "sizeable");
    }
    settings.centered = numberOf(window, "centered");
    settings.frame = numberOf(window, "frame");
    settings.mask = textOf(window, "mask");
    settings.icon = textOf(window, "icon");
    settings.title = textOf(window, "title");
    settings.moveable = numberOf(window, "moveable");
    return settings;
}

QMap<QString, QString> readArguments(const QDomElement &arguments) {
    QMap<QString, QString> entries;
    for (QDomElement entry = arguments.firstChildElement(); !entry.isNull();
         entry = entry.nextSiblingElement())
        entries.insert(entry.tagName(), entry.text());
    return entries;
}

// The inline markup as a document of its own, of the document type "HTML".
QString inlineMarkup(const QDomElement &interface) {
    QDomDocument document("HTML");
    for (QDomNode node = interface.firstChild(); !node.isNull(); node = node.nextSibling())
        document.appendChild(document.importNode(node, true));
    return document.toString(1);
}

} // namespace

QString browserConfigPath(const QStringList &arguments) {
    QString path = arguments.isEmpty() ? QString() : QFileInfo(arguments[0]).baseName() + ".xml";
    for (int i = 1; i + 1 < arguments.size(); i++) {
        if (arguments[i] == "-config")
            path = arguments[++i];
    }
    return path;
}

bool readBrowserConfig(const QString &path, BrowserConfig &config, QString &error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "Can't open " + quoted(path) + " config";
        return false;
    }
    return parseBrowserConfig(file.readAll(), path, config, error);
}

bool parseBrowserConfig(const QByteArray &text, const QString &path, BrowserConfig &config,
                        QString &error) {
    QDomDocument document;
    QString message;
    int line = 0;
    if (!document.setContent(text, &message, &line)) {
        error = "Can't parse " + quoted(path) + " config\n" + message +
                QString(" at %1 line").arg(line);
        return false;
    }
    QDomElement root = document.firstChildElement("velorin");
    if (root.isNull()) {
        error = "Can't find velorin node in " + quoted(path) + " config";
        return false;
    }
    QDomElement window = root.firstChildElement("window");
    if (window.isNull()) {
        error = "Can't find window node in " + quoted(path) + " config";
        return false;
    }
    QDomElement interface = root.firstChildElement("interface");
    if (interface.isNull()) {
        error = "Can't find interface node in " + quoted(path) + " config";
        return false;
    }
    config = BrowserConfig();
    config.path = path;
    QDomElement arguments = root.firstChildElement("arguments");
    if (!arguments.isNull())
        config.arguments = readArguments(arguments);
    config.window = readWindow(window);
    if (interface.hasAttribute("src"))
        config.source = interface.attribute("src");
    else
        config.markup = inlineMarkup(interface);
    return true;
}

bool browserPageText(const BrowserConfig &config, QString &page, QString &error) {
    if (!config.source) {
        page = config.markup;
        return true;
    }
    QFile file(*config.source);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "Can't open " + quoted(*config.source) + " config";
        return false;
    }
    QByteArray bytes = file.readAll();
    page = QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), bytes.size())));
    return true;
}

QString substitutePagePlaceholders(QString page, const BrowserPlaceholders &placeholders) {
    for (const auto &[name, value] : placeholders)
        page.replace(name, value);
    return page;
}

BrowserCommand splitBrowserCommand(const QString &line) {
    QStringList words = QProcess::splitCommand(line);
    BrowserCommand command;
    if (!words.isEmpty())
        command.program = words.takeFirst();
    command.arguments = words;
    return command;
}

QString findBrowserProgram(const QString &name, const QString &own_folder) {
    if (name.isEmpty())
        return QString();
    if (name.contains('/'))
        return name;
    QFileInfo beside(own_folder + "/" + name);
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}
