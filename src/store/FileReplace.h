#pragma once

#include <QString>

class QFileDevice;
class QSaveFile;

// How a finished file takes its name. A backup is written beside its path under a name no other
// writer uses, brought to the disk, and then takes the path in one step: either the new file has
// the name or the old one keeps it, also when the step fails. The folder is then brought to the
// disk as well, or a power cut could leave the old name in it. The few lines that differ between
// Windows and the other systems are here.
namespace FileReplace {

// Makes an empty file beside path under a new name of its own (path + "." + six characters) and
// returns that name; nothing when the folder takes no file.
QString createPart(const QString &path);
// Brings what was written to file to the disk: false when a byte of it could not be written.
bool flush(QFileDevice &file);
// The same for a closed file given by its path.
bool flush(const QString &path);
// Brings the folder that holds path, with the names in it, to the disk; true where nothing needs it.
bool syncFolder(const QString &path);
// Gives part the name path, replacing a file there in one step, and brings the folder to the disk.
// False when part did not take the name (path is then as it was, and part still there) or when
// the folder could not be brought to the disk.
bool replace(const QString &part, const QString &path);
// Finishes a file written through QSaveFile: the bytes it still buffers are written and brought to
// the disk before it takes its name, and any of them that could not be written (a full disk) keeps
// the old file and gives false. QSaveFile::commit() alone writes its buffer as it closes and takes
// the name even when that last write failed.
bool commit(QSaveFile &file);

} // namespace FileReplace
