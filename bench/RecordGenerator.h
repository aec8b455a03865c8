#pragma once

#include <QString>

// Writes a database of n recruitment records with realistic Chinese names, dates over several
// years, flags and remarks, as the program would have stored them.
namespace RecordGenerator {
bool createDatabase(const QString &runDirectory, int records);
}
