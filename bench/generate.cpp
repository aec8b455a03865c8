// Writes date/hrdate.qzpt with N generated records under a run directory, to look at the program
// or time the sqlite3 tool on the same file: generate N RUNDIR
#include "RecordGenerator.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate N RUNDIR\n");
        return 2;
    }
    return RecordGenerator::createDatabase(QString::fromLocal8Bit(argv[2]), std::atoi(argv[1])) ? 0 : 1;
}
