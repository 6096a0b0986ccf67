#pragma once
// A tiny file system of its own (tmpfs of a given size) mounted on a fresh
// temporary folder while the object lives, to fill a disk for real. Only
// root may mount: elsewhere isValid() is false and why() says so.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

class SmallTmpfs {
public:
    explicit SmallTmpfs(int kilobytes)
    {
        if (!mountPoint_.isValid()) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", QFile::encodeName(mountPoint_.path()).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            why_ =
                QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~SmallTmpfs()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(mountPoint_.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool isValid() const { return mounted_; }
    const QString &why() const { return why_; }
    QString path() const { return mountPoint_.path(); }
    QString filePath(const QString &name) const { return QDir(path()).filePath(name); }

    // Fills what is left with a file of its own; false when nothing could
    // be written at all.
    bool Fill(const QString &name = QStringLiteral("filler")) const
    {
        QFile f(filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(512, 'f');
        qint64 total = 0;
        for (qint64 n; (n = f.write(block)) > 0;)
            total += n;
        return total > 0;
    }

private:
    QTemporaryDir mountPoint_;
    bool mounted_ = false;
    QString why_;
};
