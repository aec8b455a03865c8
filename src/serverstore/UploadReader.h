#pragma once

#include "TextCodec.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class Database;

// Reads the records of a single-user file on a thread of its own and turns them into the lines of
// the server's COPY, piece by piece, while the upload sends the pieces read before: the file is
// read and its texts converted while the server stores what came before, instead of each waiting
// for the other. Each line holds what the server's row triggers would have written beside the
// record's own values: the login that adds it, its change number (one each, in the file's order)
// and the day its date reads as. It also notes the ids it read, for the upload's history entry.
class UploadReader {
public:
    enum class Outcome { Reading, Done, FileHoldsGbk, ReadFailed };

    // The query that reads the file's records: the id first, then the record's fields.
    static QByteArray query();
    // The columns of main_qzpt_com that the lines fill, in their order.
    static QByteArray copyColumns();
    // Appends a value in COPY's text format. Backslash, tab, line feed and carriage return are
    // escaped. A NUL is left out: a text on the server cannot hold one, and the list shows nothing
    // for it.
    static void appendEscaped(QByteArray &buffer, const char *data, qsizetype size);

    // Starts reading db, whose values are read as file says; createdBy is the login the records
    // are stamped with. Utf8Only: the first name that is not UTF-8 ends the reading with
    // FileHoldsGbk, and the file is to be read again as one that may hold GBK.
    UploadReader(Database &db, TextCodec::StoredFile file, const QByteArray &createdBy);
    // Stops the reading if it is still under way and waits for its thread.
    ~UploadReader();
    UploadReader(const UploadReader &) = delete;
    UploadReader &operator=(const UploadReader &) = delete;

    // The next piece of lines, waiting for it; an empty one once the reading has ended, which
    // outcome() then tells.
    QByteArray next();
    // Tells the reading to end: the server takes no more lines.
    void stop();

    Outcome outcome() const;
    // How many records the file holds, once counted (0 before), and how many have been read.
    qint64 total() const { return m_total; }
    qint64 read() const { return m_read; }
    // The ids read, in an int8multirange's text ("{[1,5],[7,7]}"); once the reading has ended.
    QByteArray idRanges() const;

private:
    void readAll();
    bool hand(QByteArray &piece);
    void finish(Outcome outcome);
    void appendRecord(QByteArray &buffer, const QByteArrayView *values, qint64 changeNo);

    Database &m_db;
    const TextCodec::StoredFile m_file;
    const QByteArray m_createdBy; // escaped for COPY
    std::vector<std::pair<qint64, qint64>> m_ids; // runs of consecutive ids, first and last
    std::atomic<qint64> m_total { 0 };
    std::atomic<qint64> m_read { 0 };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pieces;
    Outcome m_outcome = Outcome::Reading;
    bool m_stopped = false;
    std::thread m_thread; // last: started once everything above is made
};
