/*
 * Puts a whole office's load on one PostgreSQL log and then checks that nothing was lost.
 * runOfficeLoad builds an Office, whose run() seeds the log and then starts, for each recruiter, a
 * thread that works and a thread that keeps a live list, beside one import and two backups. The
 * recruiters note each save under a token unique to it, and the lists note when they first show
 * that token; the two together give the time a save takes to reach a colleague. After the threads
 * have ended, check() compares these notes with the stored records and their history.
 */
#include "OfficeLoad.h"

#include "ChangeMerge.h"
#include "CsvFormat.h"
#include "CsvImport.h"
#include "DateText.h"
#include "ExportFile.h"
#include "PgChangeFeed.h"
#include "PgConnection.h"
#include "PgRecords.h"
#include "RecordLoader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// What every recruiter's list shows: the records of the last weeks, where the office's new and
// popular records are dated.
RecordView listView()
{
    // The range has to cover every record the lists are timed on: popular records are dated today
    // and new ones at most six days back. list() builds the view once, and the extra day at the
    // end leaves room for a run that passes midnight.
    RecordView view;
    view.kind = ViewKind::DateRange;
    view.first = QDate::currentDate().addDays(-30);
    view.last = QDate::currentDate().addDays(1);
    return view;
}

// A save that went through, as its recruiter was told.
struct Save {
    QByteArray token; // the popular record's new remark, or the added record's applicant
    double at = 0; // milliseconds into the run when the store answered
};

// A change of a popular record that went through: the version it was made from.
struct Change {
    qint64 base = 0;
    QByteArray remark;
};

// Takes its values by copy, as it sorts them. The rank is rounded to the nearest value and nothing
// is interpolated: of four values, p 0.5 gives index int(0.5 * 3 + 0.5) = 2, the third smallest,
// and p 1 gives the largest. No values give 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// One run of the load. Its threads hold a plain pointer to it, so it must outlive them all; when
// some do not end, run() sets m_stuck and runOfficeLoad keeps the object alive.
class Office {
public:
    explicit Office(const OfficeLoadSettings &settings)
        : m_settings(settings)
        , m_start(Clock::now())
    {
    }

    // To be called once: the report, the notes and the log are filled on the assumption that they
    // start empty.
    OfficeLoadReport run();

private:
    // Every time in the run is measured from the object's construction, so preparation counts too:
    // run() takes the moment the load begins and subtracts it. The steady clock keeps the
    // differences right when the system's time is set.
    double now() const { return std::chrono::duration<double, std::milli>(Clock::now() - m_start).count(); }
    void log(const QString &line) const
    {
        if (m_settings.log)
            m_settings.log(line);
    }
    // Takes m_mutex itself, which is not recursive: code that already holds the lock adds to
    // m_report.problems directly, or it would wait for itself.
    void problem(const QString &text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_report.problems << text;
    }
    bool prepare();
    QByteArray importFile() const;
    void recruiter(int n);
    void list(int n);
    void import();
    void backUp(int round);
    void check();

    // A copy, not a reference, as the threads of a stuck run go on reading it after the caller's
    // settings may be gone.
    const OfficeLoadSettings m_settings;
    const Clock::time_point m_start;
    double m_end = 0; // milliseconds into the run when the recruiters stop
    PgConnection m_owner;
    std::vector<std::pair<QString, QString>> m_logins; // name, conninfo
    // One store for each recruiter, shared between threads: the recruiter and its list both use
    // it, the import runs on the first store and the backups on the second. check() reads the
    // history through the first.
    std::vector<std::unique_ptr<PgRecords>> m_stores;
    std::vector<qint64> m_popular; // their ids
    std::atomic<bool> m_stop { false };
    // The lists are not counted, as they end only once m_stop is set. run() waits for the number
    // of recruiters plus two.
    std::atomic<int> m_finished { 0 }; // recruiters, the import and the backups that ended

public:
    bool m_stuck = false; // threads of the run still use the office

private:
    std::mutex m_mutex; // guards what follows
    OfficeLoadReport m_report;
    std::vector<double> m_saveMs;
    // prepare() gives the outer vector its size before any thread starts; after that a recruiter
    // appends only to its own entry, under the lock.
    std::vector<std::vector<Save>> m_saves; // by recruiter
    std::map<qint64, std::vector<Change>> m_changes; // by popular record
    // What the log must hold at the end: an applicant goes in after its save was confirmed and
    // comes out after its deletion was confirmed.
    QSet<QByteArray> m_added; // applicants of records added and not deleted
    QSet<QByteArray> m_deleted;
    std::vector<QHash<QByteArray, double>> m_seen; // by recruiter: token, when its list showed it first
    int m_importNew = 0, m_importChanges = 0;
};

// Runs before any thread exists, in an order that matters: the log must be created before it can
// be seeded, and it must exist before a recruiter can be granted rights on it. The first failure
// is reported and ends the run. The final counts take in whole tables, so the database must hold
// no records or history of its own beforehand.
bool Office::prepare()
{
    if (!m_owner.open(m_settings.ownerConninfo)) {
        problem(QStringLiteral("the owner cannot connect: ") + m_owner.errorMessage());
        return false;
    }
    {
        // The owner's store creates the log.
        PgRecords owner(m_settings.ownerConninfo);
        if (!owner.openInRunDirectory(QString())) {
            problem(QStringLiteral("the log cannot be created: ") + owner.errorMessage());
            return false;
        }
    }
    const QDate today = QDate::currentDate();
    // The seed: ten years of records, twenty inviters, one in three arrived.
    PgResult seeded = m_owner.execute(
        "insert into main_qzpt_com (addtime, zt, yys, yps, tel, msr, yndg, bs, yngs) "
        "select to_char(date '2016-01-01' + g % 3650, 'YYYY-MM-DD'), '远帆科技', '邀约者' || (g % 20), "
        "'应聘者' || g, '138' || lpad(g::text, 8, '0'), '刘经理', case when g % 3 = 0 then '是' else '否' end, "
        "'电话未接通 下周再约', case when g % 5 = 0 then '是' else '否' end from generate_series(1, $1::int) g",
        { m_settings.seedRecords });
    if (!seeded.ok()) {
        problem(QStringLiteral("the seed failed: ") + seeded.message());
        return false;
    }
    // The starting remark must not begin with "r", nor the applicant with "a", as the lists take
    // such values for the tokens of saves. Record 3 gets the telephone 13999990003.
    for (int p = 0; p < m_settings.popularRecords; ++p) {
        PgResult added
            = m_owner.execute("insert into main_qzpt_com (addtime, zt, yys, yps, tel, msr, yndg, bs, yngs) "
                              "values ($1, '远帆科技', '小李', $2, $3, '刘经理', '否', 'start', '否') returning id",
                { today.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("popular-%1").arg(p),
                    QStringLiteral("1399999%1").arg(p, 4, 10, QLatin1Char('0')) });
        if (!added.ok() || added.rowCount() != 1) {
            problem(QStringLiteral("a popular record could not be added: ") + added.message());
            return false;
        }
        // The position is p, the number in the applicant's name: recruiter() turns an id back into
        // "popular-p" by its place in this vector.
        m_popular.push_back(added.integer(0, 0));
    }
    for (int n = 0; n < m_settings.recruiters; ++n) {
        const std::pair<QString, QString> login = m_settings.makeLogin(n);
        const QByteArray who = m_owner.identifier(login.first);
        // Recruiters get no right to delete directly, only to execute the deleting function. An
        // empty login name stands for a login that could not be made and stops the chain before
        // any grant is sent.
        if (login.first.isEmpty() || !m_owner.execute("grant select, insert, update on main_qzpt_com to " + who).ok()
            || !m_owner
                    .execute("grant execute on function main_qzpt_com_lock_for_import(),"
                             " main_qzpt_com_delete(bigint) to "
                        + who)
                    .ok()
            || !m_owner.execute("grant select on lookup_list, record_history to " + who).ok()) {
            problem(QStringLiteral("recruiter %1 has no login").arg(n));
            return false;
        }
        m_logins.push_back(login);
        m_stores.push_back(std::make_unique<PgRecords>(login.second));
        if (!m_stores.back()->openInRunDirectory(QString())) {
            problem(QStringLiteral("recruiter %1 cannot connect: ").arg(n) + m_stores.back()->errorMessage());
            return false;
        }
    }
    // Sized here once, so that the threads can index these vectors while others use their own
    // entries; growing them during the run would move entries in use.
    m_saves.resize(size_t(m_settings.recruiters));
    m_seen.resize(size_t(m_settings.recruiters));
    return true;
}

// New applicants, and every tenth line a seeded applicant whose record it updates.
QByteArray Office::importFile() const
{
    QByteArray bytes = CsvFormat::headerLine();
    CsvFormat::LineWriter writer;
    const QDate start(2016, 1, 1);
    for (int i = 0; i < m_settings.importLines; ++i) {
        // With i = 19 the line is a change for seed 2: its date is 2016-01-03 and its telephone
        // 13800000002, just what the seeding statement made for g = 2. The second condition keeps
        // the lines past the last seeded record as new applicants. The formulas here and in the
        // seeding statement must stay in step, or the updates become additions.
        const bool change = i % 10 == 9 && i / 10 < m_settings.seedRecords;
        const int seed = i / 10 + 1;
        const QDate date = change ? start.addDays(seed % 3650) : start.addDays(i % 3650);
        // The telephone prefixes keep the groups apart: 138 for the seed, 137 for imported
        // applicants, 136 for those the recruiters add and 139 for the popular records. Fields
        // beyond the eleven given here stay empty.
        QString fields[CsvFormat::FieldCount]
            = { DateText::monthText(date), date.toString(QStringLiteral("yyyy-MM-dd")), DateText::weekdayText(date),
                  QStringLiteral("远帆科技"), QStringLiteral("邀约者3"),
                  change ? QStringLiteral("应聘者%1").arg(seed) : QStringLiteral("import-%1").arg(i),
                  change ? QStringLiteral("138%1").arg(seed, 8, 10, QLatin1Char('0'))
                         : QStringLiteral("137%1").arg(i, 8, 10, QLatin1Char('0')),
                  QStringLiteral("刘经理"), QStringLiteral("是"), QStringLiteral("已到岗"), QStringLiteral("否") };
        writer.append(fields, bytes);
    }
    return bytes;
}

// Runs on the first recruiter's store while that recruiter goes on working, so the import competes
// with live saves.
void Office::import()
{
    const QByteArray bytes = importFile();
    int changes = 0;
    // Counts with the same condition as importFile(), and the two must change together. With 1000
    // lines and at least 100 seeded records it gives 100 changes, which leaves 900 new applicants
    // for check() to find.
    for (int i = 0; i < m_settings.importLines; ++i)
        changes += i % 10 == 9 && i / 10 < m_settings.seedRecords;
    ImportProgress progress;
    const double began = now();
    const CsvImport::Outcome outcome = CsvImport::run(*m_stores[0], bytes, progress);
    // Taken only after the import has returned: holding it during the import would stop every
    // recruiter at its next note and spoil the measured times.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_report.importSeconds = (now() - began) / 1000;
    m_report.importAdded = progress.added;
    m_report.importUpdated = progress.updated;
    m_report.importFailed = progress.addFailed + progress.updateFailed;
    m_importNew = m_settings.importLines - changes;
    m_importChanges = changes;
    if (outcome != CsvImport::Outcome::Finished)
        m_report.problems << QStringLiteral("the import did not finish");
}

// Each round writes a file of its own in the work folder. A backup counts only if the store
// reports success and the file is not empty; the time kept is that of the longer round.
void Office::backUp(int round)
{
    const QString path = QDir(m_settings.workFolder).filePath(QStringLiteral("backup-%1.qzpt").arg(round));
    const double began = now();
    const StoreResult<> copied = m_stores[1 % m_stores.size()]->copyTo(path);
    const bool ok = copied.ok();
    const StoreFault fault = copied.fault();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_report.backupSeconds = std::max(m_report.backupSeconds, (now() - began) / 1000);
    if (ok && QFileInfo(path).size() > 0)
        ++m_report.backups;
    else
        m_report.problems << QStringLiteral("backup %1 failed (fault %2)").arg(round).arg(int(fault));
}

// A recruiter's live list: told of colleagues' changes on a connection of its own, it reads its
// view again, at most twice a second, and notes which saves it shows.
void Office::list(int n)
{
    // The store does the reading, but notifications need a connection that stays open and
    // listening, so the list opens one for itself.
    PgRecords &store = *m_stores[size_t(n)];
    PgConnection listener;
    listener.setAnswerLimit(5000);
    // Listening starts before the first reading, so a change made while that reading runs still
    // arrives as a notification and causes another one.
    if (!listener.open(m_logins[size_t(n)].second) || !listener.listen(QStringLiteral("main_qzpt_com_changed"))) {
        problem(QStringLiteral("recruiter %1's list cannot listen").arg(n));
        return;
    }
    QHash<QByteArray, double> seen;
    double lastReload = -1e9;
    bool pending = true; // the first reading shows the list
    int reloads = 0;
    qint64 rowsReceived = 0;
    const RecordView view = listView();
    // With fetchChanges, the list holds its rows and asks what changed, as the program's does.
    std::unique_ptr<PgChangeFeed> feed
        = m_settings.fetchChanges ? std::make_unique<PgChangeFeed>(m_logins[size_t(n)].second) : nullptr;
    ListReading reading;
    reading.view = view;
    RecordRows held;
    std::optional<ChangeMark> mark;
    while (!m_stop) {
        if (listener.hasInput(100)) {
            std::vector<PgNotification> notes;
            if (!listener.takeNotifications(notes)) {
                problem(QStringLiteral("recruiter %1's list lost its connection").arg(n));
                break;
            }
            // Notifications sent by this recruiter's own store are passed over, so its own saves
            // do not make its list read again. For the first recruiter that includes the import,
            // which runs on the same store. The process numbers are asked for each time, as a
            // store that reconnects gets new ones.
            const std::vector<int> ours = store.sessionPids();
            for (const PgNotification &note : notes)
                pending = pending || std::find(ours.begin(), ours.end(), note.senderPid) == ours.end();
        }
        // Notifications that arrive within half a second of the last reading's start are gathered
        // into one reading: those at 100, 300 and 450 ms lead to a single one at about 500 ms. The
        // far negative start value lets the first reading go at once.
        if (!pending || now() - lastReload < 500)
            continue;
        // Cleared before the reading, not after it: a notification that comes in meanwhile sets it
        // again on the next pass and is not lost.
        pending = false;
        lastReload = now();
        std::vector<QByteArray> tokens;
        // Finds the tokens by their first letter: "r" for a remark saved on a popular record, "a"
        // for an applicant a recruiter added. Seeded and imported rows have neither, so they cost
        // no notes. The bytes are copied, as the tokens are used after the rows have been
        // replaced.
        const auto tokensOf = [&tokens](const RecordRows &rows) {
            for (int row = 0; row < rows.size(); ++row) {
                const QByteArrayView remark = rows.fieldBytes(row, RecordRows::Bs);
                const QByteArrayView applicant = rows.fieldBytes(row, RecordRows::Yps);
                if (remark.startsWith("r"))
                    tokens.emplace_back(remark.data(), remark.size());
                if (applicant.startsWith("a"))
                    tokens.emplace_back(applicant.data(), applicant.size());
            }
        };
        if (feed) {
            // The changes since the rows held, applied to them; a whole reading only when the feed
            // says so.
            bool whole = !mark;
            if (mark) {
                // Asks only for what changed since the mark, so rowsReceived grows by the changed
                // rows and not by the size of the list. The tokens are sought in those rows alone,
                // as unchanged rows were looked through when they first came.
                RecordChanges changes = feed->changesSince(reading, *mark, held);
                if (changes.outcome == RecordChanges::Outcome::Apply) {
                    rowsReceived += changes.rows.size();
                    tokensOf(changes.rows);
                    held = ChangeMerge::apply(held, changes, reading);
                    mark = changes.mark;
                } else if (changes.outcome == RecordChanges::Outcome::ReadAgain) {
                    whole = true;
                } else {
                    problem(QStringLiteral("recruiter %1's list could not learn the changes").arg(n));
                    continue;
                }
            }
            if (whole) {
                // The mark is taken before the rows are read. A change that falls between the two
                // is then in the rows and is fetched once more with the next changes, which does
                // no harm; taken afterwards, the mark would skip it for good.
                mark = feed->mark();
                LoadResult loaded = RecordLoader::load(store, reading);
                if (!loaded.ok || !mark) {
                    problem(QStringLiteral("recruiter %1's list could not be read").arg(n));
                    continue;
                }
                rowsReceived += loaded.rows.size();
                held = std::move(loaded.rows);
                tokensOf(held);
                ++reloads;
            }
            // Taken after the rows are in hand, so the time to fetch and merge them is part of
            // what a save needs to reach a colleague. Only the first showing of a token counts;
            // later readings bring it again and must not move the time.
            const double shown = now();
            for (const QByteArray &token : tokens)
                if (!seen.contains(token))
                    seen.insert(token, shown);
            continue;
        }
        // Without the feed each reading brings the whole view again. The row's texts are copied
        // out inside the callback, as they are views of memory the reading owns.
        const ViewReading reading = store.readView(view, {}, [&tokens, &rowsReceived](const StoredRow &row) {
            ++rowsReceived;
            const QByteArrayView remark = row.fields[RecordFields::Remark];
            const QByteArrayView applicant = row.fields[RecordFields::Applicant];
            if (remark.startsWith("r"))
                tokens.emplace_back(remark.data(), remark.size());
            if (applicant.startsWith("a"))
                tokens.emplace_back(applicant.data(), applicant.size());
        });
        const double shown = now();
        if (!reading.ok) {
            problem(QStringLiteral("recruiter %1's list could not be read").arg(n));
            continue;
        }
        ++reloads;
        for (const QByteArray &token : tokens)
            if (!seen.contains(token))
                seen.insert(token, shown);
    }
    // The list keeps its notes to itself until it ends, so that noting them never makes it wait
    // for the recruiters. run() reads m_seen only after joining this thread.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen[size_t(n)] = std::move(seen);
    m_report.listReloads += reloads;
    m_report.rowsReceived += rowsReceived;
}

void Office::recruiter(int n)
{
    PgRecords &store = *m_stores[size_t(n)];
    // A fixed seed for each recruiter: the draws of pauses, actions and values come out the same
    // in every run, though the way the threads meet at the store does not.
    std::mt19937 random(unsigned(1000 + n));
    // The distribution takes a rate, so the mean pause in seconds is turned over: a mean of 2
    // gives 0.5.
    std::exponential_distribution<double> pause(1.0 / m_settings.meanPause);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<QByteArray> mine; // applicants of the records this recruiter added and kept
    int serial = 0;
    const QDate today = QDate::currentDate();

    // Times the write alone, without the search or the editing pause before it and without the
    // wait for the mutex after it. Refused and failed writes are timed as well, so the percentiles
    // cover every attempt.
    const auto timed = [this](const std::function<StoreResult<>()> &write) {
        const double began = now();
        const StoreResult<> result = write();
        const double took = now() - began;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_saveMs.push_back(took);
        return result;
    };
    // Every failure is counted, but only the first ten of the whole office are written out, so
    // that a lost server does not fill the report.
    const auto failed = [this, n](const char *what, StoreFault fault) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_report.failed;
        if (m_report.failed <= 10)
            m_report.problems << QStringLiteral("recruiter %1: a %2 failed (fault %3)")
                                     .arg(n)
                                     .arg(QLatin1String(what))
                                     .arg(int(fault));
    };

    while (now() < m_end) {
        // The cap of ten seconds keeps a rare long pause from holding up the end of the run. The
        // time is checked again after it, so no action starts once the run is over.
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(pause(random), 10.0)));
        if (now() >= m_end)
            break;
        // Of a hundred rolls 35 add a record, 30 change a popular one, 5 delete, 28 search and 2
        // export.
        const int roll = percent(random);
        // Recruiter number and serial make the token unique in the run, for example "3-12-57" for
        // the twelfth action of recruiter 3. The serial grows with every action, saves or not.
        // check() and the lists rely on no two saves sharing a token.
        const QByteArray token = QStringLiteral("%1-%2-%3").arg(n).arg(++serial).arg(percent(random)).toLatin1();
        if (roll < 35) {
            // A new applicant, dated within the week.
            Record record;
            record.date = today.addDays(-(serial % 7)).toString(QStringLiteral("yyyy-MM-dd"));
            record.entity = QStringLiteral("远帆科技");
            record.inviter = QStringLiteral("邀约者%1").arg(n);
            record.applicant = QString::fromLatin1("a" + token);
            // Recruiter 3's action 12 gives 13600300012. The numbers stay apart between recruiters
            // as long as a serial has at most five digits.
            record.telephone = QStringLiteral("136%1").arg(n * 100000 + serial, 8, 10, QLatin1Char('0'));
            record.interviewer = QStringLiteral("刘经理");
            record.arrived = Record::no();
            record.followedUp = Record::no();
            const StoreResult<> result = timed([&] { return store.insert(record); });
            if (!result.ok()) {
                failed("save of a new record", result.fault());
                continue;
            }
            // Taken before waiting for the lock, so that it stays close to the store's answer.
            const double at = now();
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_report.adds;
            m_saves[size_t(n)].push_back({ record.applicant.toLatin1(), at });
            m_added.insert(record.applicant.toLatin1());
            mine.push_back(record.applicant.toLatin1());
        } else if (roll < 65) {
            // A popular record: read it as the list shows it, edit a while, save.
            const qint64 id = m_popular[size_t(percent(random)) % m_popular.size()];
            RecordView view;
            view.kind = ViewKind::FieldSearch;
            view.searchField = RecordFields::Applicant;
            view.searchText = QStringLiteral("popular-%1")
                                  .arg(std::find(m_popular.begin(), m_popular.end(), id) - m_popular.begin());
            Record record;
            // Keeps the version beside the values, as the store needs it to tell whether a
            // colleague has saved in the meantime. The id picks the row, since a search for
            // "popular-1" may also bring "popular-10".
            const ViewReading reading = store.readView(view, {}, [&](const StoredRow &row) {
                if (row.id != id)
                    return;
                record.id = row.id;
                record.version = row.version;
                for (int f = 0; f < RecordFields::Count; ++f)
                    RecordFields::value(record, RecordFields::Field(f))
                        = QString::fromUtf8(row.fields[size_t(f)].data(), row.fields[size_t(f)].size());
            });
            if (!reading.ok || record.id != id) {
                failed("reading of a popular record", reading.fault);
                continue;
            }
            // Between 200 and 1190 ms pass between reading and saving. In this gap colleagues save
            // the same record, which is what brings about the refusals the run is meant to meet.
            std::this_thread::sleep_for(std::chrono::milliseconds(200 + percent(random) * 10));
            // The version the edit started from goes into m_changes with the save; check() orders
            // the saves by it and recognises a lost update from it.
            const qint64 base = record.version;
            record.remark = QString::fromLatin1("r" + token);
            record.arrived = percent(random) < 50 ? Record::yes() : Record::no();
            const StoreResult<> result = timed([&] { return store.update(record); });
            // A conflict is an expected answer here: it means the store kept a colleague's save,
            // so it is counted as refused and not as a failure.
            if (!result.ok() && result.fault() != StoreFault::Conflict) {
                failed("save of a popular record", result.fault());
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            if (result.ok()) {
                ++m_report.changes;
                m_changes[id].push_back({ base, record.remark.toLatin1() });
                m_saves[size_t(n)].push_back({ record.remark.toLatin1(), now() });
            } else {
                ++m_report.refused;
            }
        } else if (roll < 70) {
            // One of the recruiter's own records, found by its pair, deleted.
            if (mine.empty())
                continue;
            // A copy, as it is still needed for the shared notes after its entry in mine has been
            // erased.
            const QByteArray applicant = mine[size_t(percent(random)) % mine.size()];
            // The list's search by applicant finds it.
            RecordView view;
            view.kind = ViewKind::FieldSearch;
            view.searchField = RecordFields::Applicant;
            view.searchText = QString::fromLatin1(applicant);
            // Stays 0 if no row comes back, which is reported as a failure: the record was saved
            // by this recruiter and nobody else deletes it, so it has to be there.
            qint64 id = 0;
            store.readView(view, {}, [&id](const StoredRow &row) { id = row.id; });
            if (id == 0) {
                failed("search for an own record", StoreFault::None);
                continue;
            }
            const StoreResult<> result = timed([&] { return store.remove(id); });
            if (!result.ok()) {
                failed("deletion", result.fault());
                continue;
            }
            // Only after the store has confirmed the deletion; a record whose deletion failed
            // stays in mine and is still expected in the log.
            mine.erase(std::find(mine.begin(), mine.end(), applicant));
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_report.deletes;
            m_added.remove(applicant);
            m_deleted.insert(applicant);
        } else if (roll < 98) {
            // A search: a telephone's digits, or an applicant's name.
            RecordView view;
            view.kind = ViewKind::FieldSearch;
            // Odd rolls search telephones and even ones applicants. For recruiter 3 a draw of 7
            // gives the digits "073" or the applicant number 7 * 97 + 3 = 682, so the searches are
            // spread over the seeded records.
            view.searchField = roll % 2 ? RecordFields::Telephone : RecordFields::Applicant;
            view.searchText = roll % 2 ? QStringLiteral("%1%2").arg(percent(random), 2, 10, QLatin1Char('0')).arg(n)
                                       : QStringLiteral("应聘者%1").arg(percent(random) * 97 + n);
            int rows = 0;
            const ViewReading reading = store.readView(view, {}, [&rows](const StoredRow &) { ++rows; });
            if (!reading.ok) {
                failed("search", reading.fault);
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_report.searches;
        } else {
            // An export of the records one inviter made.
            RecordView view;
            view.kind = ViewKind::FieldSearch;
            view.searchField = RecordFields::Inviter;
            // The seed has inviters 0 to 19, so the remainder gives recruiters beyond the
            // twentieth seeded rows to export too.
            view.searchText = QStringLiteral("邀约者%1").arg(n % 20);
            std::vector<std::array<QString, RecordFields::ExportCount>> rows;
            const ViewReading reading = store.readView(view, {}, [&rows](const StoredRow &row) {
                // The fields are put in the order of the file through exportColumn; a column that
                // no stored field maps to stays empty.
                std::array<QString, RecordFields::ExportCount> line;
                for (int f = 0; f < RecordFields::Count; ++f)
                    line[size_t(RecordFields::exportColumn(RecordFields::Field(f)))]
                        = QString::fromUtf8(row.fields[size_t(f)].data(), row.fields[size_t(f)].size());
                rows.push_back(std::move(line));
            });
            // One file for each recruiter, so that two exports at the same time never write to the
            // same one.
            const QString path = QDir(m_settings.workFolder).filePath(QStringLiteral("export-%1.csv").arg(n));
            if (!reading.ok || !ExportFile::write(path, int(rows.size()), [&rows](int row, QString(&fields)[RecordFields::ExportCount]) {
                    for (int c = 0; c < 11; ++c)
                        fields[c] = rows[size_t(row)][size_t(c)];
                })) {
                failed("export", reading.fault);
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_report.exports;
        }
    }
}

// Needs every thread joined: it reads the notes and adds problems without the lock. It writes
// nothing to the log, and it goes on after most mismatches so that one report shows them together.
void Office::check()
{
    // No session left waiting for a lock or inside a transaction.
    QStringList logins;
    // The names are joined to an array literal, such as {anna,ben}, for the query's any(). That
    // takes plain names, without commas, quotes or braces.
    for (const auto &login : m_logins)
        logins << login.first;
    PgResult stuck = m_owner.execute("select count(*) from pg_stat_activity where usename = any($1::text[]) "
                                     "and (state like 'idle in transaction%' or wait_event_type = 'Lock')",
        { QStringLiteral("{") + logins.join(QLatin1Char(',')) + QStringLiteral("}") });
    if (!stuck.ok() || stuck.integer(0, 0) != 0)
        m_report.problems << QStringLiteral("%1 sessions stuck").arg(stuck.ok() ? stuck.integer(0, 0) : -1);

    // Each popular record: no two saves made from one version (a lost update), the last save's
    // remark stored, one history entry per save in the order of the saves.
    for (size_t p = 0; p < m_popular.size(); ++p) {
        const qint64 id = m_popular[p];
        std::vector<Change> changes = m_changes[id];
        // The recruiters add their notes in the order they got the lock, which need not be the
        // order of the saves. The base version gives the real order: the save made from version 1
        // came first.
        std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) { return a.base < b.base; });
        for (size_t c = 1; c < changes.size(); ++c)
            if (changes[c].base == changes[c - 1].base)
                m_report.problems
                    << QStringLiteral("popular record %1: two saves from version %2").arg(id).arg(changes[c].base);
        PgResult stored = m_owner.execute("select version, bs from main_qzpt_com where id = $1", { id });
        if (!stored.ok() || stored.rowCount() != 1) {
            m_report.problems << QStringLiteral("popular record %1 is gone").arg(id);
            continue;
        }
        const qint64 version = stored.integer(0, 0);
        const QByteArray remark = stored.bytes(0, 1);
        // A record starts at version 1 and each save adds one, so three saves must leave version
        // 4. Refused saves must not count.
        if (version != 1 + qint64(changes.size()))
            m_report.problems << QStringLiteral("popular record %1: version %2 after %3 saves")
                                     .arg(id)
                                     .arg(version)
                                     .arg(changes.size());
        if (!changes.empty() && remark != changes.back().remark)
            m_report.problems << QStringLiteral("popular record %1 holds %2, not the last save's %3")
                                     .arg(id)
                                     .arg(QString::fromLatin1(remark), QString::fromLatin1(changes.back().remark));
        const StoreResult<std::vector<HistoryEntry>> history = m_stores[0]->history(id);
        if (!history.ok()) {
            m_report.problems << QStringLiteral("popular record %1: no history").arg(id);
            continue;
        }
        // Only the remark is followed. Each save writes a new token into it, so each save must
        // leave exactly one change of the remark, while the arrival may happen to keep its value.
        QList<QByteArray> written;
        // Walked from the end, so that the entries come out oldest first and can be compared with
        // the saves in their order. Entries of another action, such as the one for the record's
        // creation, are passed over.
        for (auto entry = history->rbegin(); entry != history->rend(); ++entry)
            if (entry->action == HistoryEntry::Changed)
                for (const HistoryEntry::FieldChange &change : entry->changes)
                    if (change.caption == RecordFields::caption(RecordFields::Remark))
                        written << change.after.toLatin1();
        QList<QByteArray> saved;
        for (const Change &change : changes)
            saved << change.remark;
        if (written != saved)
            m_report.problems << QStringLiteral("popular record %1: history of %2 remarks for %3 saves")
                                     .arg(id)
                                     .arg(written.size())
                                     .arg(saved.size());
    }

    // Each record added and kept is there once, with its entry "added"; each deleted one is gone,
    // with its entry "deleted".
    PgResult added = m_owner.execute(
        "select yps, count(*), "
        "(select count(*) from record_history h where h.record_id = min(r.id) and h.action = 'insert') "
        "from main_qzpt_com r where yps like 'a%' group by yps");
    if (!added.ok()) {
        m_report.problems << QStringLiteral("the added records cannot be read: ") + added.message();
        return;
    }
    // Compared in both directions: a stored applicant missing from m_added should not be there,
    // and one in m_added that was not found has been lost.
    QSet<QByteArray> found;
    for (int row = 0; row < added.rowCount(); ++row) {
        const QByteArray applicant = added.bytes(row, 0);
        found.insert(applicant);
        if (added.integer(row, 1) != 1 || added.integer(row, 2) != 1)
            m_report.problems << QStringLiteral("%1 is there %2 times with %3 entries")
                                     .arg(QString::fromLatin1(applicant))
                                     .arg(added.integer(row, 1))
                                     .arg(added.integer(row, 2));
        if (!m_added.contains(applicant))
            m_report.problems
                << QStringLiteral("%1 is there, though deleted or never saved").arg(QString::fromLatin1(applicant));
    }
    for (const QByteArray &applicant : std::as_const(m_added))
        if (!found.contains(applicant))
            m_report.problems << QStringLiteral("%1 was saved and is lost").arg(QString::fromLatin1(applicant));
    // Counts over the whole history table, as the recruiters' deletions are the only ones in a
    // run.
    PgResult deletions = m_owner.execute("select count(*) from record_history where action = 'delete'");
    if (!deletions.ok() || deletions.integer(0, 0) != m_report.deletes)
        m_report.problems << QStringLiteral("%1 deletion entries for %2 deletions")
                                 .arg(deletions.integer(0, 0))
                                 .arg(m_report.deletes);

    // The import: each new applicant once, each changed seed record changed.
    if (m_importNew != m_report.importAdded || m_importChanges != m_report.importUpdated)
        m_report.problems << QStringLiteral("the import added %1 and updated %2 of %3 and %4")
                                 .arg(m_report.importAdded)
                                 .arg(m_report.importUpdated)
                                 .arg(m_importNew)
                                 .arg(m_importChanges);
    // The two counts together find both faults: too few records show in either, and an applicant
    // stored twice makes the first exceed the second.
    PgResult imported
        = m_owner.execute("select count(*), count(distinct yps) from main_qzpt_com where yps like 'import-%'");
    if (!imported.ok() || imported.integer(0, 0) != m_importNew || imported.integer(0, 1) != m_importNew)
        m_report.problems
            << QStringLiteral("%1 imported records for %2 new lines").arg(imported.integer(0, 0)).arg(m_importNew);
    PgResult total = m_owner.execute("select count(*) from main_qzpt_com");
    // Updates leave the number of records as it is, and deleted ones have already left m_added, so
    // these four parts make up the whole log.
    const qint64 expected = qint64(m_settings.seedRecords) + m_settings.popularRecords + m_added.size() + m_importNew;
    if (!total.ok() || total.integer(0, 0) != expected)
        m_report.problems << QStringLiteral("%1 records where %2 were expected").arg(total.integer(0, 0)).arg(expected);
}

// Leads the run through its stages: prepare, start the threads, wait for the end, let the workers
// finish, stop the lists, then work out the figures and check. Once the threads run, m_report is
// touched only under the lock until they are joined.
OfficeLoadReport Office::run()
{
    m_report.recruiters = m_settings.recruiters;
    // At least two recruiters are needed, as a save's way to a colleague's list can only be
    // measured with a colleague.
    if (m_settings.recruiters < 2 || !prepare())
        return m_report;
    log(QStringLiteral("%1 recruiters on a log of %2 records for %3 s")
            .arg(m_settings.recruiters)
            .arg(m_settings.seedRecords + m_settings.popularRecords)
            .arg(m_settings.seconds));
    const double began = now();
    // Set before the first thread starts and not changed afterwards, so the threads read it
    // without a lock.
    m_end = began + m_settings.seconds * 1000.0;
    std::vector<std::thread> lists;
    for (int n = 0; n < m_settings.recruiters; ++n)
        lists.emplace_back([this, n] { list(n); });
    std::vector<std::thread> workers;
    for (int n = 0; n < m_settings.recruiters; ++n)
        workers.emplace_back([this, n] {
            recruiter(n);
            ++m_finished;
        });
    // The import a tenth into the run; the backups at a third and at two thirds.
    std::thread importer([this] {
        // In a run of 300 s this waits until 270 s are left, which is 30 s in; the backups below
        // start at 100 s and 200 s. Short sleeps let a stop be noticed soon.
        while (now() < m_end - m_settings.seconds * 900.0 && !m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        import();
        ++m_finished;
    });
    std::thread backups([this] {
        for (int round = 1; round <= 2; ++round) {
            while (now() < m_end - m_settings.seconds * 1000.0 * (3 - round) / 3 && !m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            backUp(round);
        }
        ++m_finished;
    });
    double lastLog = now();
    while (now() < m_end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (now() - lastLog >= 30000) {
            lastLog = now();
            // Held while the line is put together, so that its counts belong to one moment. The
            // log callback therefore runs under the lock and should return quickly.
            std::lock_guard<std::mutex> lock(m_mutex);
            log(QStringLiteral("%1 s: %2 added, %3 changed, %4 refused, %5 deleted, %6 searches")
                    .arg(int((now() - began) / 1000))
                    .arg(m_report.adds)
                    .arg(m_report.changes)
                    .arg(m_report.refused)
                    .arg(m_report.deletes)
                    .arg(m_report.searches));
        }
    }
    // Every recruiter ends the action at hand; the import and the backups end theirs. Whoever has
    // not ended a minute later (and the import its file) is stuck: the run reports it and leaves
    // the office standing, as its threads still use it.
    const double deadline = now() + 60000 + m_settings.importLines * 0.05;
    // The limit is a minute and 0.05 ms for each line of the import, so 100000 lines add 5 s.
    while (m_finished < m_settings.recruiters + 2 && now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (m_finished < m_settings.recruiters + 2) {
        m_stop = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_report.problems << QStringLiteral("%1 of the recruiters, the import and the backups did not end")
                                 .arg(m_settings.recruiters + 2 - m_finished);
        m_stuck = true;
        // Joining a stuck thread would hang the test, and destroying a thread object that is
        // neither joined nor detached ends the process, so all of them are let go.
        for (std::thread &t : workers)
            t.detach();
        for (std::thread &t : lists)
            t.detach();
        importer.detach();
        backups.detach();
        // The copy is made while the lock is still held, as the threads left behind may go on
        // writing to the report. It holds the counts so far, without percentiles and without the
        // checks.
        return m_report;
    }
    for (std::thread &t : workers)
        t.join();
    importer.join();
    backups.join();
    // Measured before the wait for the lists, which would otherwise lower the saves per second. It
    // includes the time the last actions took beyond the planned end.
    m_report.seconds = (now() - began) / 1000;
    // The lists show what was saved last before they stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    m_stop = true;
    for (std::thread &t : lists)
        t.join();

    // Counts confirmed writes only; refused and failed ones have their own rows in the table.
    m_report.savesPerSecond = double(m_report.adds + m_report.changes + m_report.deletes) / m_report.seconds;
    m_report.saveMs50 = percentile(m_saveMs, 0.5);
    m_report.saveMs99 = percentile(m_saveMs, 0.99);
    m_report.saveMsMax = percentile(m_saveMs, 1);
    // One sample for each save and each colleague whose list showed it: with ten recruiters a save
    // gives up to nine. A save that a list never showed gives none and is no problem in itself, as
    // the remark may have been replaced, or the record deleted, before that list read again.
    std::vector<double> reach;
    for (int from = 0; from < m_settings.recruiters; ++from)
        for (const Save &save : m_saves[size_t(from)])
            for (int to = 0; to < m_settings.recruiters; ++to) {
                // A recruiter's own list is left out, as it is not woken by its own saves and
                // would distort the times.
                if (to == from)
                    continue;
                // A list can show a save before the recruiter's thread has noted the answer: seen
                // at 5015 ms and noted at 5020 ms would give -5, which is counted as 0.
                const auto seen = m_seen[size_t(to)].constFind(save.token);
                if (seen != m_seen[size_t(to)].constEnd())
                    reach.push_back(std::max(0.0, seen.value() - save.at));
            }
    m_report.reachSamples = int(reach.size());
    m_report.reachMs50 = percentile(reach, 0.5);
    m_report.reachMs99 = percentile(reach, 0.99);
    m_report.reachMsMax = percentile(reach, 1);
    check();
    return m_report;
}

} // namespace

QString OfficeLoadReport::table() const
{
    // Builds a Markdown table with an empty heading, one row to a measure, ready to be pasted into
    // a text.
    QString t;
    // Both texts go in with one call of arg(), so a percent sign with a digit inside a value, such
    // as a problem's message, is not taken for a place to fill.
    const auto row
        = [&t](const QString &what, const QString &value) { t += QStringLiteral("| %1 | %2 |\n").arg(what, value); };
    t += QStringLiteral("| | |\n|---|---|\n");
    row(QStringLiteral("recruiters, seconds"), QStringLiteral("%1, %2").arg(recruiters).arg(seconds, 0, 'f', 0));
    row(QStringLiteral("saves per second (adds, changes, deletions)"),
        QStringLiteral("%1 (%2, %3, %4)").arg(savesPerSecond, 0, 'f', 2).arg(adds).arg(changes).arg(deletes));
    row(QStringLiteral("a save's time: 50th / 99th percentile / longest"),
        QStringLiteral("%1 / %2 / %3 ms").arg(saveMs50, 0, 'f', 1).arg(saveMs99, 0, 'f', 1).arg(saveMsMax, 0, 'f', 0));
    row(QStringLiteral("a save to a colleague's list: 50th / 99th / longest"),
        QStringLiteral("%1 / %2 / %3 ms (%4 times seen)")
            .arg(reachMs50, 0, 'f', 0)
            .arg(reachMs99, 0, 'f', 0)
            .arg(reachMsMax, 0, 'f', 0)
            .arg(reachSamples));
    row(QStringLiteral("saves refused (a colleague saved first)"), QString::number(refused));
    row(QStringLiteral("saves failed otherwise"), QString::number(failed));
    row(QStringLiteral("searches, exports, whole readings of a list"),
        QStringLiteral("%1, %2, %3").arg(searches).arg(exports).arg(listReloads));
    row(QStringLiteral("rows the lists received"), QString::number(rowsReceived));
    row(QStringLiteral("import: added, updated, failed, seconds"),
        QStringLiteral("%1, %2, %3, %4")
            .arg(importAdded)
            .arg(importUpdated)
            .arg(importFailed)
            .arg(importSeconds, 0, 'f', 1));
    row(QStringLiteral("backups, longest"), QStringLiteral("%1, %2 s").arg(backups).arg(backupSeconds, 0, 'f', 1));
    row(QStringLiteral("lost or stuck"),
        problems.isEmpty() ? QStringLiteral("nothing") : problems.join(QStringLiteral("; ")));
    return t;
}

OfficeLoadReport runOfficeLoad(const OfficeLoadSettings &settings)
{
    // On the heap, because after a stuck run the object has to stay when this function returns.
    auto office = std::make_unique<Office>(settings);
    const OfficeLoadReport report = office->run();
    // Given up on purpose and never freed: the detached threads still use its stores, mutex and
    // notes. The report is a copy and does not depend on it.
    if (office->m_stuck)
        office.release(); // its threads still run
    return report;
}
