#include "RecordListController.h"

#include "Database.h"
#include "Prompts.h"
#include "RecordLoader.h"
#include "TypedText.h"

#include <QEventLoop>

#include <memory>

RecordListController::RecordListController(Database &db, Prompts &prompts, QObject *parent)
    : QObject(parent)
    , m_db(db)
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

ReloadPause::ReloadPause(RecordListController &list)
    : m_list(list)
    , m_token(list.pauseReloads())
{
}

ReloadPause::~ReloadPause()
{
    m_list.resumeReloads(m_token);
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

void RecordListController::viewCommand(const QString &entry)
{
    const QStringList entries = ListQueries::viewEntries();
    if (!entries.contains(entry))
        return;
    m_state.view = entry == entries.first() ? QString() : entry;
    Q_EMIT viewChecked(entry);
    Q_EMIT viewTextChanged(entry);
    reload();
}

void RecordListController::dateRangeSearch()
{
    m_state.view = ListQueries::dateRangeView();
    Q_EMIT viewChecked(QString());
    reload();
}

void RecordListController::fieldSearch(const QString &field, const QString &text)
{
    const QString trimmed = TypedText::trimSpaces(text);
    if (field.isEmpty() || trimmed.isEmpty())
        return;
    m_state.view = field;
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

    m_model.clear();
    const QStringList captions = ListQueries::sortedCaptions(m_state);
    if (!captions.isEmpty())
        m_model.setCaptions(captions);

    DateRange range;
    if (m_state.view == ListQueries::dateRangeView() && m_dateRange)
        range = m_dateRange();
    const ListQuery query = ListQueries::build(m_state, range.first, range.second);
    if (!m_state.view.isEmpty() && !ListQueries::isFilterView(m_state.view))
        Q_EMIT viewChecked(QString());
    if (query.isSearch) {
        Q_EMIT viewTextChanged(query.part0);
        Q_EMIT summaryChanged(QString());
    }

    if (m_pending++ == 0)
        Q_EMIT loadingChanged(true);
    const QString exportFile = request.exportFile;
    const ExportWriter writer = m_exportWriter;
    // The export's outcome travels with this reload alone: other reloads may settle in the same turn
    // of the waiting loop below, after this one.
    const auto outcome = std::make_shared<ExportOutcome>(ExportOutcome::None);
    m_pool.start([this, query, generation, exportFile, writer, outcome] {
        // An export reads all its rows even when a newer reload takes over the list meanwhile.
        const bool exporting = !exportFile.isEmpty() && writer;
        auto result = std::make_shared<LoadResult>(RecordLoader::load(
            m_db, query, [this, generation, exporting] { return !exporting && m_generation.load() != generation; },
            &m_pool));
        ExportOutcome exported = ExportOutcome::None;
        if (exporting && result->ok)
            exported = writer(result->rows, exportFile) ? ExportOutcome::Written : ExportOutcome::Failed;
        QMetaObject::invokeMethod(
            this,
            [this, result, generation, exported, outcome] {
                *outcome = exported;
                applyResult(generation, *result);
            },
            Qt::QueuedConnection);
    });

    if (request.wait) {
        // The window keeps painting while the rows are read; clicks and keys wait until they are
        // shown, so the caller continues with the new list in place.
        QEventLoop loop;
        bool settled = false;
        const auto connection = connect(this, &RecordListController::reloadSettled, &loop, [&](int g) {
            if (g == generation) {
                settled = true;
                loop.quit();
            }
        });
        if (!settled)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        disconnect(connection);
        return *outcome;
    }
    return ExportOutcome::None;
}

void RecordListController::applyResult(int generation, LoadResult &result)
{
    if (--m_pending == 0)
        Q_EMIT loadingChanged(false);
    if (generation == m_generation.load() && !result.cancelled) {
        if (!result.ok) {
            m_prompts.message(QStringLiteral("记录集没打开！"), QStringLiteral("提示"), Prompts::Icon::Error);
        } else {
            m_model.setRows(std::move(result.rows));
            Q_EMIT summaryChanged(ListQueries::summary(m_model.rows().size(), result.arrived, result.followedUp));
        }
    }
    Q_EMIT reloadSettled(generation);
}
