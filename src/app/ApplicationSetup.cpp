#include "ApplicationSetup.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

void ApplicationSetup::apply()
{
    // These names make the user's own data folder of an installed copy: ~/.local/share/Yuanfan/recruitment
    // on Linux, %LOCALAPPDATA%\Yuanfan\recruitment on Windows.
    QCoreApplication::setOrganizationName(QStringLiteral("Yuanfan"));
    QCoreApplication::setApplicationName(QStringLiteral("recruitment"));
    QGuiApplication::setDesktopFileName(QStringLiteral("recruitment"));

    // The icons are compiled into this library; a static library has to register them itself.
    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/recruitment.svg")));

    QFont font = QApplication::font();
    font.setFamilies({ QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
        font.family() });
    font.setPixelSize(12);
    QApplication::setFont(font);
}
