#include "RecordListController.h"

#include "ChangeMerge.h"
#include "FaultWording.h"
#include "Prompts.h"
#include "RecordLoader.h"
#include "RecordReading.h"
#include "TypedText.h"
#include "WorkerWait.h"

#include <memory>

namespace {

// Whether two readings ask the same rows in the same order.
bool sameReading(const ListReading &a, const ListReading &b)
{
    const RecordView &x = a.view;
    const RecordView &y = b.view;
    return x.kind == y.kind && x.searchField == y.searchField && x.searchText == y.searchText && x.first == y.first
        && x.last == y.last && x.order == y.order && x.direction == y.direction && a.sortField == b.sortField
        && a.sortDescending == b.sortDescending;
}

} // namespace

// What a refresh of the rows held brought: the rows with the changes applied and their counts.
struct RecordListController::ChangedRows {
    RecordChanges::Outcome outcome = RecordChanges::Outcome::Failed;
    RecordRows rows;
    ChangeMark mark;
    int arrived = 0;
    int followedUp = 0;
};

RecordListController::RecordListController(RecordReading &store, Prompts &prompts, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_prompts(prompts)
{
    m_pool.setMaxThreadCount(2);
    m_screenPool.setMaxThreadCount(1);
}

RecordListController::~RecordListController()
{
    // Outdate every running reload so that it stops reading, then wait for the workers.
    m_generation.fetch_add(1);
    m_pool.waitForDone();
    m_screenPool.waitForDone();
}

bool RecordListController::write(const std::function<bool()> &write)
{
    return writeShowing([&write](qint64 &) { return write(); });
}

bool RecordListController::writeShowing(const std::function<bool(qint64 &shown)> &write)
{
    const int token = pauseReloads();
    qint64 shown = 0;
    const bool changed = write(shown);
    if (changed && token == 0) {
        // Nothing was reading: the changes since the rows shown are applied to them.
        refreshChanges(true, shown);
    } else if (changed) {
        ReloadRequest request;
        request.wait = true;
        request.shown = shown;
        reload(request);
    } else
        resumeReloads(token);
    return changed;
}

int RecordListController::pauseReloads()
{
    if (m_pending == 0)
        return 0;
    // The running reload sees it is outdated at its next check and lets the database go.
    return m_generation.fetch_add(1) + 1;
}

void RecordListController::resumeReloads(int token)
{
    if (token != 0 && token == m_generation.load())
        reload();
}

void RecordListController::cancelReading()
{
    // The running reloads see they are outdated and stop; their rows, should they come, are dropped.
    // The list is no longer loading from now on, even while a stalled reading's worker still waits
    // for its server to let go.
    if (m_pending == 0)
        return;
    m_givenUpThrough = m_generation.fetch_add(1);
    m_pending = 0;
    Q_EMIT loadingChanged(false);
}

void RecordListController::showView(ViewKind kind)
{
    const QString entry = ListViews::entryOfView(kind);
    if (entry.isEmpty())
        return;
    m_state.kind = kind;
    Q_EMIT viewChecked(kind);
    Q_EMIT viewTextChanged(entry);
    reload();
}

void RecordListController::dateRangeSearch()
{
    m_state.kind = ViewKind::DateRange;
    Q_EMIT viewChecked(m_state.kind);
    reload();
}

void RecordListController::fieldSearch(RecordFields::Field field, const QString &text)
{
    const QString trimmed = TypedText::trimSpaces(text);
    if (trimmed.isEmpty())
        return;
    m_state.kind = ViewKind::FieldSearch;
    m_state.searchField = field;
    m_state.searchText = trimmed;
    reload({ true, QString() });
}

void RecordListController::headerClicked(int column)
{
    if (m_state.clickHeader(column))
        reload({ true, QString() });
}

RecordListController::ExportOutcome RecordListController::reload(const ReloadRequest &request)
{
    const int generation = m_generation.fetch_add(1) + 1;

    if (request.shown != 0)
        m_shown = request.shown;
    // A shared log's list keeps its rows until the new ones are in (as does a team's first screen);
    // the window keeps its place across their replacement as across a colleague's change.
    // On a team's log a reading shows its first screen as soon as the server has it, with the
    // view's exact summary, and the rows shown before stay until then: over a slow link the whole
    // view takes seconds. An export needs every row, and a live reload keeps its rows anyway.
    const bool firstScreen = m_feed && request.exportFile.isEmpty() && !request.live;
    if (!request.live && !firstScreen && !m_keepRows) {
        // The place is taken from the rows shown; a reload that finds the list emptied already by
        // one still reading keeps what that one took.
        if (m_view && !m_model.rows().isEmpty()) {
            m_place.remember(*m_view, m_model.rows());
            m_placeState = m_rowsState;
        }
        m_model.clear();
    }
    // The sorted column's caption goes up with the rows it describes: at once where the list was
    // emptied, with the first screen or the rows where the rows before stay meanwhile.
    const QStringList captions = ListViews::sortedCaptions(m_state);
    m_captions = { generation, captions };
    if (!firstScreen)
        showCaptions(generation);

    DateRange range;
    if (m_state.kind == ViewKind::DateRange && m_dateRange)
        range = m_dateRange();
    const ListReading reading = ListViews::build(m_state, range.first, range.second);
    // A reading for someone else's change shows the same search: its caption stands already, and
    // writing it again would take whatever the window showed since (an import's summary) away.
    if (reading.isSearch && !request.live) {
        Q_EMIT viewChecked(m_state.kind);
        Q_EMIT viewTextChanged(reading.part0);
        if (!firstScreen && !m_keepRows)
            Q_EMIT summaryChanged(QString());
    }
    if (firstScreen)
        Q_EMIT summaryChanged(QStringLiteral("正在读取记录……"));

    if (m_pending++ == 0)
        Q_EMIT loadingChanged(true);
    const QString exportFile = request.exportFile;
    const ExportWriter writer = m_exportWriter;
    // The export's outcome travels with this reload alone: other reloads may settle in the same turn
    // of the waiting loop below, after this one.
    const auto outcome = std::make_shared<ExportOutcome>(ExportOutcome::None);
    const bool live = request.live;
    const std::shared_ptr<ChangeFeed> feed = m_feed;
    m_pool.start([this, reading, generation, exportFile, writer, outcome, live, feed] {
        // An export reads all its rows even when a newer reload takes over the list meanwhile.
        const bool exporting = !exportFile.isEmpty() && writer;
        // The mark is read before the rows: they then hold every change up to it, and perhaps some
        // after it, which the next refresh brings once more.
        const std::optional<ChangeMark> mark = feed ? feed->mark() : std::nullopt;
        auto result = std::make_shared<LoadResult>(RecordLoader::load(
            m_store, reading, [this, generation, exporting] { return !exporting && m_generation.load() != generation; },
            &m_pool));
        ExportOutcome exported = ExportOutcome::None;
        if (exporting && result->ok)
            exported = writer(result->rows, exportFile) ? ExportOutcome::Written : ExportOutcome::Failed;
        QMetaObject::invokeMethod(
            this,
            [this, result, generation, exported, outcome, live, reading, mark] {
                *outcome = exported;
                applyResult(generation, *result, live, reading, mark);
            },
            Qt::QueuedConnection);
    });

    if (firstScreen) {
        const std::shared_ptr<ChangeFeed> screenFeed = m_feed;
        m_screenPool.start([this, screenFeed, reading, generation] {
            if (m_generation.load() != generation)
                return;
            constexpr int screenRows = 256;
            auto screen = std::make_shared<std::optional<FirstScreen>>(screenFeed->firstScreen(reading, screenRows));
            if (!*screen)
                return;
            QMetaObject::invokeMethod(
                this, [this, screen, generation] { applyFirstScreen(generation, **screen); }, Qt::QueuedConnection);
        });
    }

    if (request.wait) {
        // The window keeps painting while the rows are read; clicks and keys wait until they are
        // shown (or their first screen is), so the caller continues with the new list in place.
        WorkerWait waiting;
        const auto connection
            = connect(this, &RecordListController::reloadSettled, this, [&waiting, generation](int g) {
                  if (g == generation)
                      waiting.finish();
              });
        const auto shown = connect(this, &RecordListController::firstScreenShown, this, [&waiting, generation](int g) {
            if (g == generation)
                waiting.finish();
        });
        waiting.wait();
        disconnect(connection);
        disconnect(shown);
        return *outcome;
    }
    return ExportOutcome::None;
}

void RecordListController::applyResult(
    int generation, LoadResult &result, bool live, const ListReading &reading, const std::optional<ChangeMark> &mark)
{
    // A reload given up was counted off when it was.
    if (generation > m_givenUpThrough && --m_pending == 0)
        Q_EMIT loadingChanged(false);
    if (generation == m_generation.load())
        m_applied = generation;
    if (generation == m_generation.load() && !result.cancelled) {
        m_held = reading;
        m_heldMark = result.ok ? mark : std::nullopt;
        if (!result.ok && live) {
            // The rows shown stay; the next command of the user says what is wrong.
        } else if (!result.ok) {
            m_place.forget();
            m_shown = 0;
            // The list was emptied for the reading (or shows a first screen or the rows before it):
            // its summary goes with it, never the old counts over an empty list. A shared log's
            // rows kept while it read stay with theirs.
            if (!m_keepRows) {
                m_model.clear();
                Q_EMIT summaryChanged(QString());
            } else {
                // The word of a first screen that never came gives way to the kept rows' summary.
                const RecordRows &kept = m_model.rows();
                int arrived = 0;
                int followedUp = 0;
                for (int row = 0; row < kept.size(); ++row) {
                    arrived += kept.isYes(row, RecordRows::Yndg) ? 1 : 0;
                    followedUp += kept.isYes(row, RecordRows::Yngs) ? 1 : 0;
                }
                Q_EMIT summaryChanged(ListViews::summary(kept.size(), arrived, followedUp));
            }
            // A lost connection to the server is said as such.
            FaultWording::tell(m_prompts, FaultWording::Command::Read, result.fault);
        } else {
            showRows(std::move(result.rows), generation, false);
            Q_EMIT summaryChanged(ListViews::summary(m_model.rows().size(), result.arrived, result.followedUp));
        }
    }
    Q_EMIT reloadSettled(generation);
}

void RecordListController::showRows(RecordRows rows, int generation, bool keepShown)
{
    // Rows still shown (a live reload's, a first screen, the rows before a team's reading) give the
    // place the user has now.
    if (m_view && !m_model.rows().isEmpty()) {
        m_place.remember(*m_view, m_model.rows());
        m_placeState = m_rowsState;
    }
    Q_EMIT rowsAboutToBeReplaced();
    m_model.setRows(std::move(rows));
    showCaptions(generation);
    // The newest reload's rows: those of the view and order now set.
    const bool sameView = m_placeState.kind == m_state.kind && m_placeState.searchField == m_state.searchField
        && m_placeState.searchText == m_state.searchText && m_placeState.sortColumn == m_state.sortColumn
        && m_placeState.sortDirection == m_state.sortDirection;
    if (m_view)
        m_place.restore(*m_view, m_model.rows(), m_shown, sameView);
    m_rowsState = m_state;
    // A first screen keeps the record to show for the whole rows that follow it.
    if (!keepShown)
        m_shown = 0;
    Q_EMIT rowsReplaced();
}

void RecordListController::showCaptions(int generation)
{
    if (m_captions.first == generation && !m_captions.second.isEmpty())
        m_model.setCaptions(m_captions.second);
}

void RecordListController::applyFirstScreen(int generation, FirstScreen &screen)
{
    // Only while its reading still reads: the whole rows may have come first.
    if (generation != m_generation.load() || m_applied == generation)
        return;
    showRows(std::move(screen.rows), generation, true);
    m_heldMark.reset();
    Q_EMIT summaryChanged(ListViews::summary(screen.count, screen.arrived, screen.followedUp));
    Q_EMIT firstScreenShown(generation);
}

void RecordListController::refreshChanges(bool wait, qint64 shown)
{
    DateRange range;
    if (m_state.kind == ViewKind::DateRange && m_dateRange)
        range = m_dateRange();
    const ListReading reading = ListViews::build(m_state, range.first, range.second);
    if (!m_feed || !m_heldMark || !sameReading(reading, m_held) || !ChangeMerge::keepsOrder(reading)) {
        ReloadRequest request;
        request.wait = wait;
        request.live = !wait;
        request.shown = shown;
        reload(request);
        return;
    }
    if (shown != 0)
        m_shown = shown;
    const int generation = m_generation.fetch_add(1) + 1;
    if (m_pending++ == 0)
        Q_EMIT loadingChanged(true);
    const std::shared_ptr<ChangeFeed> feed = m_feed;
    std::shared_ptr<const RecordRows> held = m_model.sharedRows();
    const ChangeMark mark = *m_heldMark;
    m_pool.start([this, feed, held, mark, reading, generation, wait]() mutable {
        auto changed = std::make_shared<ChangedRows>();
        RecordChanges changes = feed->changesSince(reading, mark, *held);
        changed->outcome = changes.outcome;
        changed->mark = changes.mark;
        if (changes.outcome == RecordChanges::Outcome::Apply) {
            changed->rows = ChangeMerge::apply(*held, changes, reading);
            for (int row = 0; row < changed->rows.size(); ++row) {
                changed->arrived += changed->rows.isYes(row, RecordRows::Yndg) ? 1 : 0;
                changed->followedUp += changed->rows.isYes(row, RecordRows::Yngs) ? 1 : 0;
            }
        }
        // Let go of the rows before the window replaces them: the model then keeps its one object.
        held.reset();
        QMetaObject::invokeMethod(
            this, [this, changed, generation, wait] { applyChanges(generation, *changed, wait); },
            Qt::QueuedConnection);
    });
    if (wait) {
        WorkerWait waiting;
        const auto connection
            = connect(this, &RecordListController::reloadSettled, this, [&waiting, generation](int g) {
                  if (g == generation)
                      waiting.finish();
              });
        waiting.wait();
        disconnect(connection);
    }
}

void RecordListController::applyChanges(int generation, ChangedRows &changed, bool wait)
{
    // A reload given up was counted off when it was.
    if (generation > m_givenUpThrough && --m_pending == 0)
        Q_EMIT loadingChanged(false);
    const bool current = generation == m_generation.load();
    if (current && changed.outcome == RecordChanges::Outcome::Apply) {
        showRows(std::move(changed.rows), generation, false);
        m_heldMark = changed.mark;
        Q_EMIT summaryChanged(ListViews::summary(m_model.rows().size(), changed.arrived, changed.followedUp));
    }
    Q_EMIT reloadSettled(generation);
    if (!current || changed.outcome == RecordChanges::Outcome::Apply)
        return;
    // Too much changed, or the log is another one: the whole view is read, the rows shown staying
    // until it replaces them. A feed that could not be asked leaves a colleague's change for the
    // next hint, but one's own save is shown by a whole reading, which also says what failed.
    if (changed.outcome == RecordChanges::Outcome::ReadAgain || wait) {
        ReloadRequest request;
        request.wait = wait;
        request.live = !wait;
        reload(request);
    }
}
