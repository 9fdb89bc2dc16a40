#include "shell/QtDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace quorvel {

namespace {

// Qt labels break lines at LF only; the texts use CR LF and bare CR.
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

void QtDialogs::messageBox(QWidget *owner, const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, title,
                    withLineFeeds(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtDialogs::yesNoBox(QWidget *owner, const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title, withLineFeeds(text),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::inputBox(QWidget *owner, const QString &prompt, const QString &title,
                            const QString &proposed)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(owner, title, withLineFeeds(prompt),
                                               QLineEdit::Normal, proposed, &accepted);
    return accepted ? text : QString();
}

QStringList QtDialogs::openFiles(QWidget *owner, const QString &title, const QString &filter)
{
    QFileDialog dialog(owner, title);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(toQtNameFilters(filter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return checkOpenFilesResult(dialog.selectedFiles());
}

QString QtDialogs::pickFolder(QWidget *owner, const QString &prompt, const QString &startFolder)
{
    const QString folder = QFileDialog::getExistingDirectory(owner, prompt, startFolder);
    return QDir::toNativeSeparators(folder);
}

void QtDialogs::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

} // namespace quorvel
