// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Autostart.h"

#include <QDir>

#include "platform/SafeSave.h"
#include "platform/SystemInfo.h"

QString AutostartFolder() {
    return XdgConfigHome() + QStringLiteral("/autostart");
}

QString QuoteExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        // A lone '%' would be read as a field code, even inside quotes.
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString EscapeEntryValue(const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                escaped += QStringLiteral("\\\\");
                break;
            case '\n':
                escaped += QStringLiteral("\\n");
                break;
            case '\t':
                escaped += QStringLiteral("\\t");
                break;
            case '\r':
                escaped += QStringLiteral("\\r");
                break;
            default:
                escaped += c;
        }
    }
    // A leading space would be dropped by readers.
    if (escaped.startsWith(u' ')) escaped.replace(0, 1, QStringLiteral("\\s"));
    return escaped;
}

std::string AutostartEntryText(const QString& name, const QString& programPath) {
    const QString text =
        QStringLiteral(
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=%1\n"
            "Exec=%2\n"
            "TryExec=%3\n"
            "Terminal=false\n")
            .arg(EscapeEntryValue(name), EscapeEntryValue(QuoteExecArgument(programPath)),
                 EscapeEntryValue(programPath));
    return text.toStdString();
}

bool WriteAutostartEntry(const QString& folder, const QString& name, const QString& programPath,
                         QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    QString fileName = name;
    fileName.replace(u'/', u'_');
    const QString path = folder + u'/' + fileName + QStringLiteral(".desktop");
    return SafeSave(path, AutostartEntryText(name, programPath), error);
}
