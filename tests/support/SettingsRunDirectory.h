#pragma once

#include "CommandLine.h"
#include "RunDirectory.h"
#include "TestFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A run directory whose data folder holds server.ini with the given bytes; none when null.
struct SettingsRunDirectory {
    explicit SettingsRunDirectory(const QByteArray &settings = QByteArray())
    {
        if (settings.isNull())
            return;
        QDir().mkpath(RunDirectory::dataFolder(dir.path()));
        QFile file(CommandLine::settingsFile(dir.path()));
        if (file.open(QIODevice::WriteOnly))
            file.write(settings);
    }
    QTemporaryDir dir;
};
