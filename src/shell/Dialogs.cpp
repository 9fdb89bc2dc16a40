#include "shell/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorvel {

FileDialogOverflow::FileDialogOverflow()
    : Failure(QStringLiteral("The chosen file names do not fit into the file dialog's %1 "
                             "characters (error %2).")
                  .arg(Dialogs::OpenFilesResultLimit)
                  .arg(Code))
{}

QString joinOpenFilesResult(const QStringList &paths, int limit)
{
    if (paths.isEmpty())
        return {};
    QString result;
    if (paths.size() == 1) {
        result = QDir::toNativeSeparators(paths.front());
    } else {
        result = QDir::toNativeSeparators(QFileInfo(paths.front()).absolutePath());
        for (const QString &path : paths) {
            result += QChar(u'\0');
            result += QFileInfo(path).fileName();
        }
    }
    // Every piece counts with its terminator, as in the dialog's own buffer.
    const qsizetype needed = result.size() + 1;
    if (needed > limit)
        throw FileDialogOverflow();
    return result;
}

QStringList toQtNameFilters(const QString &filter)
{
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingPatterns);
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        }
        filters += QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    }
    return filters;
}

} // namespace quorvel
