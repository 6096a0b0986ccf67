#pragma once
// A fresh temporary folder as the current folder (where the photo file
// lands) for as long as the object lives; the previous one comes back after.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class TemporaryCurrentFolder {
public:
    TemporaryCurrentFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(folder_.path()); }
    ~TemporaryCurrentFolder() { QDir::setCurrent(previous_); }
    TemporaryCurrentFolder(const TemporaryCurrentFolder &) = delete;
    TemporaryCurrentFolder &operator=(const TemporaryCurrentFolder &) = delete;

    bool isValid() const { return folder_.isValid(); }
    QString filePath(const QString &name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    QString previous_;
};
