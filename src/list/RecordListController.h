#pragma once

#include "RecordListModel.h"
#include "ViewState.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <utility>

class Database;
class Prompts;

// Options of one reload. The export hand-off travels with the reload that the export command
// starts, never as a flag that another reload could see.
struct ReloadRequest {
    bool wait = false; // true: return once the rows are in the list
    QString exportFile; // when set, the rows of this reload are also written to this file
};

// Holds reloads back while the user-interface thread runs its statements.
class ReloadPause {
public:
    explicit ReloadPause(class RecordListController &list);
    ~ReloadPause();
    ReloadPause(const ReloadPause &) = delete;
    ReloadPause &operator=(const ReloadPause &) = delete;

private:
    RecordListController &m_list;
    int m_token;
};

// Runs the record-list reloads. A reload captures the view state, reads the rows on a worker and
// hands them to the model on the user-interface thread. Each reload carries a generation number: a
// result older than the newest started reload is dropped, so overlapping reloads leave the list as
// the newest alone would.
class RecordListController : public QObject {
    Q_OBJECT
public:
    using DateRange = std::pair<QDate, QDate>;
    // Writes the rows of an export reload to its file on the worker; true when the file is complete.
    using ExportWriter = std::function<bool(const RecordRows &rows, const QString &file)>;
    enum class ExportOutcome { None, Written, Failed };

    RecordListController(Database &db, Prompts &prompts, QObject *parent = nullptr);
    ~RecordListController() override;

    RecordListModel *model() { return &m_model; }
    const RecordListModel *model() const { return &m_model; }
    const ViewState &state() const { return m_state; }

    // Where the date-range search reads its first and last day; read at every reload while the
    // view is "时间".
    void setDateRangeSource(std::function<DateRange()> source) { m_dateRange = std::move(source); }
    void setExportWriter(ExportWriter writer) { m_exportWriter = std::move(writer); }

    // One of the five entries of "查看状态": filter, check mark, part 0, reload on a worker.
    void viewCommand(const QString &entry);
    // `按钮2`: the date boxes' range, reload on a worker.
    void dateRangeSearch();
    // `按钮1`: field and text; nothing happens when either is empty.
    void fieldSearch(const QString &field, const QString &text);
    void headerClicked(int column);

    // With exportFile set, the reload is never outdated by a newer one before its file is written;
    // waiting for it tells whether the file was written (None: the query could not run).
    ExportOutcome reload(const ReloadRequest &request = {});

    // Number of reloads started so far; the newest one's rows are the ones the list shows.
    int generation() const { return m_generation.load(); }
    bool isLoading() const { return m_pending > 0; }

    // Stops a reload that is reading rows, so that the user-interface thread gets the database at
    // once; returns a token for resumeReloads. A stopped reload starts again on resume unless a
    // newer one was started meanwhile (the command's own reload replaces it). An export is never
    // stopped.
    int pauseReloads();
    void resumeReloads(int token);

Q_SIGNALS:
    void viewTextChanged(const QString &text); // status bar part 0
    void summaryChanged(const QString &text); // status bar part 1
    void viewChecked(const QString &entry); // the checked entry of "查看状态"; empty: none
    void reloadSettled(int generation); // a reload's result was shown or dropped
    void loadingChanged(bool loading); // rows are being read, or no longer

private:
    void applyResult(int generation, struct LoadResult &result);

    Database &m_db;
    Prompts &m_prompts;
    RecordListModel m_model;
    ViewState m_state;
    std::function<DateRange()> m_dateRange;
    ExportWriter m_exportWriter;
    std::atomic<int> m_generation { 0 };
    int m_pending = 0;
    QThreadPool m_pool;
};
