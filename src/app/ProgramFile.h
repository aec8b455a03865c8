#pragma once

#include <QString>
#include <QStringList>

// The program file's folder and the command line as the application object gives them
// (applicationDirPath, arguments), for the moment before there is one: what the command line asks
// decides which application object the program makes, a window's or one without a display.
namespace ProgramFile {

// The arguments, the program's name first. On Windows they are read from the process's command
// line as Unicode, as Qt reads them there, so that a file name in any script arrives whole.
QStringList arguments(int argc, char *argv[]);
// The folder of the program file, its links resolved.
QString folder(int argc, char *argv[]);

}
