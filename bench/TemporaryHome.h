#pragma once

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// Points the home and XDG folders at a temporary folder for the life of a benchmark program,
// with Qt's test locations, so nothing of the user's is read or written, and chooses the
// offscreen platform. Made before the application object.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        qputenv("HOME", dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QStandardPaths::setTestModeEnabled(true);
    }
    bool isValid() const { return dir.isValid(); }

private:
    QTemporaryDir dir;
};
