#pragma once

// Real temporary folder trees for the folder command and drop tests, and the files the folder
// commands should list for them, worked out step by step with the engine's walk, listing and
// filter.

#include "engine/FolderWalk.h"
#include "engine/PathHelpers.h"
#include "filelist/FolderScan.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

class FolderFixture
{
public:
    FolderFixture()
    {
        QVERIFY(m_dir.isValid());
        m_dir.setAutoRemove(false);
    }
    // By bytes: Qt cannot remove a name that is not UTF-8.
    ~FolderFixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(root()).toStdString(), ignored);
    }
    FolderFixture(const FolderFixture &) = delete;
    FolderFixture &operator=(const FolderFixture &) = delete;

    // The root folder, without a final separator.
    QString root() const { return m_dir.path(); }
    // root + "/" + relative.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    void folder(const QString &relative) const { QDir().mkpath(path(relative)); }

    // A file of a few bytes at relative (its folders made first), with the permission bits mode;
    // relative is taken as bytes, so a name need not be UTF-8.
    void file(const QByteArray &relative, mode_t mode = 0644) const
    {
        const QByteArray full = QFile::encodeName(root()) + '/' + relative;
        QDir().mkpath(QFileInfo(QFile::decodeName(full)).path());
        const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "1 2 3\n", 6), 6);
        ::close(fd);
        QCOMPARE(::chmod(full.constData(), mode), 0);
    }

private:
    QTemporaryDir m_dir;
};

// The rows the folder commands give for folder and pattern: the folder list of the walk, then
// each folder's listing in order, each file kept by the commands' filter, with single separators;
// names a row cannot hold are left out.
inline QStringList expectedFolderFiles(const QString &folder, const std::string &pattern)
{
    using namespace quorvel;
    FolderList folders{folder.toStdString() + PathSeparator()};
    GetSubDirectories2016(folders, true);
    QStringList paths;
    for (std::string entry : folders) {
        entry.pop_back();
        const FileNameList names = ListFilesInFolder(entry, pattern);
        for (std::size_t i = 1; i <= names.highestIndex(); ++i) {
            const std::string path = entry + PathSeparator() + names.at(i);
            if (!IsAddableFolderFile(path))
                continue;
            if (const auto text = fileListText(CollapseBackslashes(path)))
                paths += *text;
        }
    }
    return paths;
}
