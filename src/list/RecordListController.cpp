#include "RecordListController.h"

#include "FaultWording.h"
#include "Prompts.h"
#include "RecordLoader.h"
#include "RecordReading.h"
#include "TypedText.h"
#include "WorkerWait.h"

#include <memory>

RecordListController::RecordListController(RecordReading &store, Prompts &prompts, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_prompts(prompts)
{
    m_pool.setMaxThreadCount(2);
}

RecordListController::~RecordListController()
{
    // Outdate every running reload so that it stops reading, then wait for the workers.
    m_generation.fetch_add(1);
    m_pool.waitForDone();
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
    if (changed) {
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
    if (!request.live) {
        // The place is taken from the rows shown; a reload that finds the list emptied already by
        // one still reading keeps what that one took.
        if (m_view && !m_model.rows().isEmpty()) {
            m_place.remember(*m_view, m_model.rows());
            m_placeState = m_rowsState;
        }
        m_model.clear();
    }
    const QStringList captions = ListViews::sortedCaptions(m_state);
    if (!captions.isEmpty())
        m_model.setCaptions(captions);

    DateRange range;
    if (m_state.kind == ViewKind::DateRange && m_dateRange)
        range = m_dateRange();
    const ListReading reading = ListViews::build(m_state, range.first, range.second);
    // A reading for someone else's change shows the same search: its caption stands already, and
    // writing it again would take whatever the window showed since (an import's summary) away.
    if (reading.isSearch && !request.live) {
        Q_EMIT viewChecked(m_state.kind);
        Q_EMIT viewTextChanged(reading.part0);
        Q_EMIT summaryChanged(QString());
    }

    if (m_pending++ == 0)
        Q_EMIT loadingChanged(true);
    const QString exportFile = request.exportFile;
    const ExportWriter writer = m_exportWriter;
    // The export's outcome travels with this reload alone: other reloads may settle in the same turn
    // of the waiting loop below, after this one.
    const auto outcome = std::make_shared<ExportOutcome>(ExportOutcome::None);
    const bool live = request.live;
    m_pool.start([this, reading, generation, exportFile, writer, outcome, live] {
        // An export reads all its rows even when a newer reload takes over the list meanwhile.
        const bool exporting = !exportFile.isEmpty() && writer;
        auto result = std::make_shared<LoadResult>(RecordLoader::load(
            m_store, reading, [this, generation, exporting] { return !exporting && m_generation.load() != generation; },
            &m_pool));
        ExportOutcome exported = ExportOutcome::None;
        if (exporting && result->ok)
            exported = writer(result->rows, exportFile) ? ExportOutcome::Written : ExportOutcome::Failed;
        QMetaObject::invokeMethod(
            this,
            [this, result, generation, exported, outcome, live] {
                *outcome = exported;
                applyResult(generation, *result, live);
            },
            Qt::QueuedConnection);
    });

    if (request.wait) {
        // The window keeps painting while the rows are read; clicks and keys wait until they are
        // shown, so the caller continues with the new list in place.
        WorkerWait waiting;
        const auto connection
            = connect(this, &RecordListController::reloadSettled, this, [&waiting, generation](int g) {
                  if (g == generation)
                      waiting.finish();
              });
        waiting.wait();
        disconnect(connection);
        return *outcome;
    }
    return ExportOutcome::None;
}

void RecordListController::applyResult(int generation, LoadResult &result, bool live)
{
    if (--m_pending == 0)
        Q_EMIT loadingChanged(false);
    if (generation == m_generation.load() && !result.cancelled) {
        if (!result.ok && live) {
            // The rows shown stay; the next command of the user says what is wrong.
        } else if (!result.ok) {
            m_place.forget();
            m_shown = 0;
            // The list was emptied for the reading: its summary goes with it, never the old counts
            // over an empty list.
            Q_EMIT summaryChanged(QString());
            // A lost connection to the server is said as such.
            FaultWording::tell(m_prompts, FaultWording::Command::Read, result.fault);
        } else {
            // A live reload's rows replace those still shown: the place is the one the user has now.
            if (m_view && !m_model.rows().isEmpty()) {
                m_place.remember(*m_view, m_model.rows());
                m_placeState = m_rowsState;
            }
            Q_EMIT rowsAboutToBeReplaced();
            m_model.setRows(std::move(result.rows));
            // The newest reload's rows: those of the view and order now set.
            const bool sameView = m_placeState.kind == m_state.kind && m_placeState.searchField == m_state.searchField
                && m_placeState.searchText == m_state.searchText && m_placeState.sortColumn == m_state.sortColumn
                && m_placeState.sortDirection == m_state.sortDirection;
            if (m_view)
                m_place.restore(*m_view, m_model.rows(), m_shown, sameView);
            m_rowsState = m_state;
            m_shown = 0;
            Q_EMIT rowsReplaced();
            Q_EMIT summaryChanged(ListViews::summary(m_model.rows().size(), result.arrived, result.followedUp));
        }
    }
    Q_EMIT reloadSettled(generation);
}
