// The backup of a log on a server: a single-user file of its records, and the lookup lists' files
// beside it, read from one snapshot.
#include "PgRecords.h"

#include "CopyTarget.h"
#include "HandOver.h"
#include "LookupListFile.h"
#include "PgStatements.h"
#include "SingleUserFile.h"

#include <QFileInfo>
#include <QMutexLocker>

using PgStatements::listTextSql;
using PgStatements::storedRow;

namespace {

// Rows on their way from the reading of the server to the file: the reading thread copies their
// fields and goes on while a second thread stores them, so that the server's sending, our reading
// and the file's writing overlap instead of taking turns.
struct RowBatch {
    struct Row {
        qint64 id;
        std::array<qsizetype, RecordFields::Count> starts;
        std::array<qsizetype, RecordFields::Count> sizes; // -1: NULL
    };
    std::vector<Row> rows;
    std::vector<char> bytes;

    void clear()
    {
        rows.clear();
        bytes.clear();
    }
};

// Stores a batch's rows in the file; false at the first that could not be written.
bool store(SingleUserFile &file, const RowBatch &batch)
{
    StoredRow stored;
    for (const RowBatch::Row &row : batch.rows) {
        stored.id = row.id;
        for (size_t f = 0; f < size_t(RecordFields::Count); ++f) {
            stored.fields[f] = row.sizes[f] < 0 ? QByteArrayView()
                                                : QByteArrayView(batch.bytes.data() + row.starts[f], row.sizes[f]);
        }
        if (!file.add(stored))
            return false;
    }
    return true;
}

} // namespace

StoreResult<> PgRecords::copyTo(const QString &path)
{
    StoreFault fault = StoreFault::None;
    if (!writeCopy(path, &fault))
        return StoreResult<>::failed(fault);
    return Done();
}

bool PgRecords::writeCopy(const QString &path, StoreFault *fault)
{
    QMutexLocker locker(&m_reader.mutex);
    if (!ready(m_reader, fault))
        return false;
    // The three name lists, which the single-user program keeps as files beside its log: read first,
    // so that a server that cannot give them leaves the backup as it was.
    std::vector<std::pair<QString, QString>> listFiles;
    for (const LookupListFile::List &list : LookupListFile::lists()) {
        const PgResult names = m_reader.connection.execute(listTextSql, { QString::fromLatin1(list.column) });
        if (!names.ok() || names.rowCount() != 1) {
            if (fault)
                *fault = names.ok() ? StoreFault::Io : faultOf(names);
            return false;
        }
        listFiles.emplace_back(LookupListFile::path(QFileInfo(path).path(), list.name), names.text(0, 0));
    }
    // What fails from here on and is not the server's is the file written.
    if (fault)
        *fault = StoreFault::Io;
    SingleUserFile file(path);
    if (!file.begin())
        return false;
    // The rows go into the file as they come, so memory holds a few thousand of them however large
    // the log. One COPY reads them all from one snapshot, however long the copy takes and whoever
    // writes meanwhile.
    // The writing falls behind the reading now and then (the disk, the machine's cores shared with
    // the server): up to sixteen batches, a few megabytes, wait meanwhile, so the reading goes on.
    constexpr size_t batchRows = 4096;
    HandOver<RowBatch> storing([&file](RowBatch &batch) { return store(file, batch); }, 16);
    RowBatch batch;
    StoredRow stored;
    bool handedOver = true;
    const PgResult result
        = m_reader.connection.readCopy("select id," + RecordFields::columnList() + " from main_qzpt_com order by id",
            [&](const QByteArrayView *fields, int count) {
                if (!storedRow(fields, count, false, stored)) {
                    handedOver = false;
                    return false;
                }
                RowBatch::Row &row = batch.rows.emplace_back();
                row.id = stored.id;
                for (size_t f = 0; f < size_t(RecordFields::Count); ++f) {
                    const QByteArrayView cell = stored.fields[f];
                    row.starts[f] = qsizetype(batch.bytes.size());
                    row.sizes[f] = cell.data() ? cell.size() : -1;
                    batch.bytes.insert(batch.bytes.end(), cell.begin(), cell.end());
                }
                if (batch.rows.size() == batchRows) {
                    handedOver = storing.push(std::move(batch));
                    batch = storing.recycled();
                }
                return handedOver;
            });
    if (result.ok() && handedOver && !batch.rows.empty())
        handedOver = storing.push(std::move(batch));
    const bool written = storing.finish();
    if (fault && !result.ok())
        *fault = faultOf(result);
    // A reading that broke off leaves no file: what the path named before stays.
    if (!(result.ok() && handedOver && written && file.finish()))
        return false;
    for (const auto &[listPath, text] : listFiles) {
        if (!LookupListFile::writeText(listPath, text))
            return false;
    }
    return true;
}

// A server's backup is a single-user file too, which SQLite opens with what it finds beside it.
bool PgRecords::clearCopyTarget(const QString &path)
{
    return CopyTarget::clearLeftovers(path);
}
