#include "ProgramFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>

#include <vector>

QStringList ProgramFile::arguments(int, char *[])
{
    QStringList list;
    int count = 0;
    if (wchar_t **words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            list << QString::fromWCharArray(words[i]);
        LocalFree(words);
    }
    return list;
}

QString ProgramFile::folder(int, char *[])
{
    // A path longer than the buffer is cut to its size: the buffer grows until the whole path fits.
    std::vector<wchar_t> path;
    DWORD length = 0;
    do {
        path.resize(path.size() + MAX_PATH + 1);
        length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    } while (length >= path.size());
    return QFileInfo(QFileInfo(QString::fromWCharArray(path.data(), int(length))).canonicalFilePath()).path();
}

#else

QStringList ProgramFile::arguments(int argc, char *argv[])
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

QString ProgramFile::folder(int argc, char *argv[])
{
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // Without /proc: the program's name as it was started, a path or a name found on the PATH.
    if (path.isEmpty() && argc > 0) {
        const QString name = QFile::decodeName(argv[0]);
        path = name.contains(QLatin1Char('/')) ? QDir::current().absoluteFilePath(name)
                                               : QStandardPaths::findExecutable(name);
    }
    return QFileInfo(QFileInfo(path).canonicalFilePath()).path();
}

#endif
