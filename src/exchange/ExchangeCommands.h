#pragma once

#include "ExportFile.h"

#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <memory>

class RecordImport;
class Prompts;
class RecordListController;
struct ImportProgress;

// The commands of the "导出导入" menu: export the current view or the selected rows to a CSV file or
// a spreadsheet workbook, and import either on a worker while the window stays usable. The three share one file
// dialog, which offers the file last chosen in it.
class ExchangeCommands : public QObject {
    Q_OBJECT
public:
    ExchangeCommands(RecordImport &db, Prompts &prompts, RecordListController &list, const QString &runDirectory,
        QObject *parent = nullptr);
    // Asks a running import to stop after its current line and waits for it: what it stored is
    // committed.
    ~ExchangeCommands() override;

    void exportCurrentView();
    // Rows of the list, top to bottom.
    void exportRows(const QList<int> &rows);
    void importFile();

    bool isImporting() const { return !m_imports.isEmpty(); }
    // Waits until no import runs (tests, and the end of the program).
    void waitForImports();
    // Asks the running import to stop after its current line and waits for it; what it stored
    // stays. Returns its summary and the file's line at which it stopped, or nothing when it
    // finished first.
    QString stopImports();

Q_SIGNALS:
    void importSummaryChanged(const QString &text); // status bar part 0
    void importProgressChanged(int percent); // how much of the file is done
    void importingChanged(bool importing);
    void importFinished();

private:
    QString chooseFile(bool save, const QString &title);
    void reportWrite(bool written, const QString &path);
    // The export written at part takes path's place, once the user agrees to what a GBK reader would
    // lose of it; otherwise part is removed and what path held stays.
    bool keepExport(const QString &part, const QString &path);
    void publishProgress();
    // The lines an import did not store, as written beside its file.
    struct FailedLines {
        int count = 0;
        QString path;
        bool written = false;
    };
    // refusal: why a workbook could not be read at all.
    void finishImport(const std::shared_ptr<ImportProgress> &progress, int outcome, const FailedLines &failed,
        const QString &refusal);

    RecordImport &m_db;
    Prompts &m_prompts;
    RecordListController &m_list;
    QString m_runDirectory;
    QString m_lastFile;
    QString m_stopReport;
    OutsideGbk m_outsideGbk; // what the export being written holds outside GBK
    QList<std::shared_ptr<ImportProgress>> m_imports;
    QTimer m_progressTimer;
    QThreadPool m_pool;
};
