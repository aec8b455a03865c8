/*
 * Answers the questions put to a store opening without reading any arguments: a window is always
 * needed, and both ways of opening return a newly created file store, leaving exit code, title and
 * live list at their defaults.
 */
#include "StoreOpening.h"

#include "FileStore.h"

#include <QObject>

// The single-user program's (a build without libpq): it takes no arguments and opens the file.
struct StoreOpening::Reading { };

StoreOpening::StoreOpening(const QStringList &arguments, const QString &runDirectory)
    : m_reading(std::make_unique<Reading>())
    , m_arguments(arguments)
    , m_runDirectory(runDirectory)
{
}

// Defined after Reading is complete, because unique_ptr cannot destroy an incomplete type.
StoreOpening::~StoreOpening() = default;
StoreOpening::StoreOpening(StoreOpening &&) noexcept = default;
StoreOpening &StoreOpening::operator=(StoreOpening &&) noexcept = default;

bool StoreOpening::needsWindow() const
{
    return true;
}

int StoreOpening::runWithoutWindow(QTextStream &, QTextStream &) const
{
    return 0;
}

StoreOpening::Opened StoreOpening::open(Prompts &, QTextStream &) const
{
    Opened opened;
    opened.store = FileStore::create();
    return opened;
}

StoreOpening::Opened StoreOpening::openWithoutWindow(QTextStream &) const
{
    Opened opened;
    opened.store = FileStore::create();
    return opened;
}
