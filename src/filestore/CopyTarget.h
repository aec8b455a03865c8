#pragma once

#include <QString>

// The file that a copy of the records (a backup) is to replace, as SQLite leaves it.
namespace CopyTarget {

// A journal or a write-ahead log beside the target belongs to the file that has the name now. SQLite
// would play it into the new file when it is first opened: a log brings the old file's records back,
// a journal damages the new one. When no program has the old file open, they are thrown away with
// it and true is answered; when one has (it holds a lock, or takes the exclusive lock away), the
// target is left alone and false answered.
bool clearLeftovers(const QString &path);

} // namespace CopyTarget
