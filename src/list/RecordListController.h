#pragma once

#include "ChangeFeed.h"
#include "ListPlace.h"
#include "RecordListModel.h"
#include "ViewState.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class RecordReading;
class Prompts;
class ListView;

// Options of one reload. The export hand-off travels with the reload that the export command
// starts, never as a flag that another reload could see.
struct ReloadRequest {
    bool wait = false; // true: return once the rows are in the list
    QString exportFile; // when set, the rows of this reload are also written to this file
    // Someone else changed records: the list keeps showing its rows until the new ones replace
    // them (the window keeps its selection and scroll position across), and a reading that fails
    // is not told: the user's next command tells it.
    bool live = false;
    // When not 0: this record is current and selected alone once the rows are in, in sight where
    // the order puts it (the record just saved, the one after those deleted).
    qint64 shown = 0;
};

// Runs the record-list reloads. A reload captures the view state, reads the rows on a worker and
// hands them to the model on the user-interface thread. Each reload carries a generation number: a
// result older than the newest started reload is dropped, so overlapping reloads leave the list as
// the newest alone would. Every reload keeps the user's place in the view it is given: the records
// selected and current stay so, and the record at the top of the view stays there.
class RecordListController : public QObject {
    Q_OBJECT
public:
    using DateRange = std::pair<QDate, QDate>;
    // Writes the rows of an export reload to its file on the worker; true when the file is complete.
    using ExportWriter = std::function<bool(const RecordRows &rows, const QString &file)>;
    enum class ExportOutcome { None, Written, Failed };

    RecordListController(RecordReading &store, Prompts &prompts, QObject *parent = nullptr);
    ~RecordListController() override;

    RecordListModel *model() { return &m_model; }
    const RecordListModel *model() const { return &m_model; }
    const ViewState &state() const { return m_state; }
    // The table that shows the model, whose place every reload keeps.
    void setView(ListView *view) { m_view = view; }

    // Where the date-range search reads its first and last day; read at every reload while the
    // view is "时间".
    void setDateRangeSource(std::function<DateRange()> source) { m_dateRange = std::move(source); }
    void setExportWriter(ExportWriter writer) { m_exportWriter = std::move(writer); }
    // Where a list on a team's log learns what changed: with one, a colleague's change and one's own
    // save are applied to the rows held (refreshChanges) instead of reading the whole view again.
    void setChangeFeed(std::shared_ptr<ChangeFeed> feed) { m_feed = std::move(feed); }

    // One of the five entries of "查看状态" (every record or a filter): check mark, part 0, reload
    // on a worker. A search is not among them.
    void showView(ViewKind kind);
    // The date-range search over the date boxes' range, reload on a worker.
    void dateRangeSearch();
    // The field search: nothing happens when the text is empty once its spaces are trimmed.
    void fieldSearch(RecordFields::Field field, const QString &text);
    void headerClicked(int column);

    // With exportFile set, the reload is never outdated by a newer one before its file is written;
    // waiting for it tells whether the file was written (None: the query could not run).
    ExportOutcome reload(const ReloadRequest &request = {});

    // Brings the rows held up to date with what changed since they were read, keeping them on screen
    // meanwhile: the changed records alone cross from the store, and are put where the view's order
    // puts them (ChangeMerge::apply). A whole reading instead when there is no feed, the rows held
    // are of another view than the state's, or the feed says to read again; with wait, returns once
    // the list shows the outcome. A feed that cannot be asked leaves the rows as they are unless
    // wait asks for the list to be right, when the whole view is read. shown: the record to show
    // afterwards, as ReloadRequest::shown.
    void refreshChanges(bool wait = false, qint64 shown = 0);

    // A list over a shared log keeps the rows it shows while a reload reads (a server may take its
    // time, or stall): they are replaced once the new ones are read, and stay with their summary
    // when the reading fails or is given up. A single-user file's list empties at once.
    void setKeepRowsWhileReading(bool keep) { m_keepRows = keep; }
    // Gives up the reload that is reading (the user's Esc): the list stays as it is.
    void cancelReading();

    // Number of reloads started so far; the newest one's rows are the ones the list shows.
    int generation() const { return m_generation.load(); }
    bool isLoading() const { return m_pending > 0; }

    // Every write of the user-interface thread goes through here. A reload reading rows meanwhile
    // is stopped, so that the write gets the store at once. When write returns true (it changed
    // records), the list is reloaded and shown before this returns; otherwise the stopped reload
    // starts again. An export is never stopped. Returns what write returned.
    bool write(const std::function<bool()> &write);
    // The same, for a write that names the record to show afterwards (ReloadRequest::shown) in
    // shown; 0 keeps the place as it was.
    bool writeShowing(const std::function<bool(qint64 &shown)> &write);

Q_SIGNALS:
    void viewTextChanged(const QString &text); // status bar part 0
    void summaryChanged(const QString &text); // status bar part 1
    void viewChecked(ViewKind kind); // the view whose entry of "查看状态" is checked; a search checks none
    void reloadSettled(int generation); // a reload's result was shown or dropped
    void loadingChanged(bool loading); // rows are being read, or no longer
    // Around the moment new rows replace those shown: the window keeps the selection and the scroll
    // position of the records it shows across it.
    void rowsAboutToBeReplaced();
    void rowsReplaced();
    // A reading's first screen of rows is shown, the rest still being read (a team's log).
    void firstScreenShown(int generation);

private:
    // Stops a reload that is reading rows; returns a token for resumeReloads. A stopped reload
    // starts again on resume unless a newer one was started meanwhile.
    int pauseReloads();
    void resumeReloads(int token);
    void applyResult(int generation, struct LoadResult &result, bool live, const ListReading &reading,
        const std::optional<ChangeMark> &mark);
    struct ChangedRows;
    void applyFirstScreen(int generation, FirstScreen &screen);
    // The captions a reload's state asks for, once its rows (or first screen) are shown.
    void showCaptions(int generation);
    // Puts rows in the list in place of those shown, keeping the user's place (ListPlace): the one
    // function by which a reload's rows, a first screen and rows with changes applied are shown.
    // keepShown: the record to show stays asked for (the whole rows follow a first screen).
    void showRows(RecordRows rows, int generation, bool keepShown);
    void applyChanges(int generation, ChangedRows &changed, bool wait);

    RecordReading &m_store;
    Prompts &m_prompts;
    RecordListModel m_model;
    ViewState m_state;
    std::function<DateRange()> m_dateRange;
    ExportWriter m_exportWriter;
    std::shared_ptr<ChangeFeed> m_feed;
    // The reading the rows shown were read by, and the mark they stand at: none when they were not
    // read whole from a feed's log, or a change could not be applied.
    ListReading m_held;
    std::optional<ChangeMark> m_heldMark;
    int m_applied = 0; // the newest reload whose whole result was shown or dropped
    std::pair<int, QStringList> m_captions; // a reload's captions, by its generation
    QThreadPool m_screenPool; // the first screens, never queued behind a reading
    std::atomic<int> m_generation { 0 };
    int m_pending = 0;
    bool m_keepRows = false;
    int m_givenUpThrough = 0; // the reloads up to this generation were given up (cancelReading)
    ListView *m_view = nullptr;
    // The place the view had when the rows it showed were cleared for a reload, held until new rows
    // are in; and the record such a reload is to show.
    ListPlace m_place;
    qint64 m_shown = 0;
    ViewState m_rowsState; // the view and order of the rows the list shows
    ViewState m_placeState; // those of the rows the place was taken from
    QThreadPool m_pool;
};
