#include "ApplicationSetup.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool ApplicationSetup::loadQtTranslations()
{
    // Qt's own catalogue: the file dialogs, the overwrite question, the print dialog and the standard
    // buttons. Where Qt is installed it sits in Qt's translations folder; a copy that brings its own
    // Qt (as on Windows) keeps it in "translations" beside the program file.
    const QString catalogue = QStringLiteral("qtbase_zh_CN");
    auto *translator = new QTranslator(QCoreApplication::instance());
    for (const QString &folder : { QLibraryInfo::path(QLibraryInfo::TranslationsPath),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")) }) {
        if (translator->load(catalogue, folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

void ApplicationSetup::applyNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Yuanfan"));
    QCoreApplication::setApplicationName(QStringLiteral("recruitment"));
}

void ApplicationSetup::apply()
{
    applyNames();
    QGuiApplication::setDesktopFileName(QStringLiteral("recruitment"));

    // The program speaks Chinese whatever language the system is set to: so do the dialogs Qt draws
    // for it and the calendars of its date boxes (month and weekday names follow the locale).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    loadQtTranslations();

    // The icons are compiled into this library; a static library has to register them itself.
    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/recruitment.svg")));

    QFont font = QApplication::font();
    font.setFamilies({ QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
        font.family() });
    font.setPixelSize(12);
    QApplication::setFont(font);
}
