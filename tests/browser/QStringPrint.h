// GoogleTest prints Qt strings as their text.

#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

// An empty list prints as { } and a list of a and b as { "a" "b" }.
inline void PrintTo(const QStringList &list, std::ostream *out) {
    *out << "{";
    for (const QString &text : list)
        *out << " \"" << text.toStdString() << "\"";
    *out << " }";
}
