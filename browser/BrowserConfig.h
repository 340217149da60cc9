/* BrowserConfig: the launcher's configuration file and the page it names, read apart from any
 * window so that they can be checked without a display.
 *
 * The file is XML: a root `velorin` with a required `window` (its settings as child elements
 * holding their values as text), a required `interface` (an `src` attribute naming an HTML file,
 * or the page's markup inline) and optional `arguments` (each child element an entry named by
 * its element). Integers are base-10 text; text that is no number counts as 0.
 *
 * Rules of use:
 * - readBrowserConfig fails with the text that the launcher shows in its "Error" box; the
 *   launcher then ends with exit code 1. Nothing of the file is used after a failure.
 * - browserPageText is read when the page is set up, after the window's settings: a page file
 *   that cannot be opened is the launcher's last configuration error.
 * - The page's text has no placeholders replaced: substitutePagePlaceholders does that, in the
 *   order of the list it is given.
 */

#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The window settings; each unset where the configuration leaves it out.
struct BrowserWindowSettings {
    // Both or neither: a width without a height (or the reverse) is not read.
    std::optional<int> width;
    std::optional<int> height;
    // Read only together with the size.
    std::optional<int> sizeable;
    std::optional<int> centered;
    std::optional<int> frame;
    std::optional<QString> mask;
    std::optional<QString> icon;
    std::optional<QString> title;
    std::optional<int> moveable;
};

struct BrowserConfig {
    // The file as it was named (relative to the current directory).
    QString path;
    BrowserWindowSettings window;
    // Entries of `arguments`: element name to element text, a later element replacing an
    // earlier one of its name.
    QMap<QString, QString> arguments;
    // The `src` attribute of `interface`; unset for inline markup.
    std::optional<QString> source;
    // The inline markup, serialised as an HTML document; empty with a source.
    QString markup;
};

// The configuration file the launcher reads: the program's base name (its file name up to the
// first dot) with ".xml", or the argument after "-config". arguments[0] is the program.
QString browserConfigPath(const QStringList &arguments);

// Reads the file; on failure error holds the box's text.
bool readBrowserConfig(const QString &path, BrowserConfig &config, QString &error);
// The same for text already read from path.
bool parseBrowserConfig(const QByteArray &text, const QString &path, BrowserConfig &config,
                        QString &error);

// The page's text: the source file's bytes as Latin-1 up to the first zero byte, or the inline
// markup. On failure error holds the box's text.
bool browserPageText(const BrowserConfig &config, QString &page, QString &error);

// Every occurrence of each placeholder, in the list's order, replaced by its value.
using BrowserPlaceholders = QVector<QPair<QString, QString>>;
QString substitutePagePlaceholders(QString page, const BrowserPlaceholders &placeholders);

// A command line of the page split into its program and arguments: words part at spaces,
// double quotes group (three in a row stand for one quote), nothing is expanded; the program is
// empty for an empty line.
struct BrowserCommand {
    QString program;
    QStringList arguments;
};
BrowserCommand splitBrowserCommand(const QString &line);

// Where a command's program is: a name with "/" as it stands (relative to the current
// directory), else the file of that name in the launcher's own folder, else the one PATH finds.
// Empty when there is none.
QString findBrowserProgram(const QString &name, const QString &own_folder);
