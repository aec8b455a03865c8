#pragma once

#include "Prompts.h"
#include "StoreFault.h"

#include <QString>
#include <QStringList>

// What the user is told: one table for every window and for the command line, so that a fault
// reads the same whichever command met it, and a new message picks its words here. A fault of the
// store by the command that met it; the other messages by what happened (Notice); why a server could
// not be reached (Connection).
namespace FaultWording {

// The commands that tell a fault, by what they were doing.
enum class Command {
    Save, // the record editor's save
    Delete, // a deletion of records
    Import, // an import of a CSV file
    Read, // a reload of the list, the charts' counts
    SaveLookupList, // the lookup-list editor's save; a single-user file's list names its file
    LookUp, // the record editor looking a record up (its history)
    Backup, // a backup; its file's own faults name the file
};

struct Told {
    QString text;
    QString title;
    Prompts::Icon icon = Prompts::Icon::Error;
    Prompts::Buttons buttons = Prompts::Buttons::Ok; // OkCancel: a question the user answers

    bool operator==(const Told &other) const
    {
        return text == other.text && title == other.title && icon == other.icon && buttons == other.buttons;
    }
};

// The messages that tell no fault of the store. Those that name something take it as an argument,
// %1, %2 … of the text in order; an argument that is a file's path is shown in the system's form.
enum class Notice {
    // The record editor.
    Saved, // 保存成功！
    AlreadyExists, // a new record's applicant and telephone are stored already
    RecordMissing, // the record changed is no longer in the single-user file
    NothingSelected, // a deletion with no row selected
    ConfirmDeletion, // %1: the number of records selected
    LookupListSaved, // %1: the list's name
    // Export and import.
    Exported,
    FileNotSaved, // %1: the file
    PdfSaved, // the report's PDF
    OutsideGbk, // %1 characters outside GBK in %2 records (%3: their applicants); keep the file?
    NotAnExportFile,
    ImportRefused, // %1: why the file cannot be imported (a damaged workbook)
    ImportStoppedAt, // %1: the line of the file where the import stopped
    FailedLinesWritten, // %1 lines not imported, written to the file %2
    FailedLinesNotWritten, // %1 lines not imported, whose file %2 could not be written
    // The main window.
    DatabaseNotOpened,
    StopImportAndClose, // the window is closed while an import runs
    ImportStoppedOnClose, // %1: what the import stored before it was stopped
    // A backup.
    BackupOntoOpenFile,
    BackupUnderWay,
    BackupFileInUse, // %1: the file
    BackedUp,
    BackedUpFromServer, // also says where the lists are and what stays on the server
    // The report the command line writes, told on standard error and output.
    NoRecordFile, // %1: the single-user file that is not there
    ReportWritten, // %1: the report's file
    // Opening the store the command line names.
    ArgumentsRefused, // %1: what the command line cannot follow
    PasswordNeeded, // %1: the login, %2: the server
    PasswordTurnedDown, // the same, after a password the server turned down
    ServerNotReached, // %1: why (Connection's words)
    LogNotOpened, // %1: why (LogTooNew, LogNeedsUpgrade)
    LogTooNew, // %1: the log's version, %2: the program's
    LogNeedsUpgrade, // %1, %2 as LogTooNew; %3: who may upgrade it (a login, or none known); %4: the server's words
};

// Why a connection to a server could not be made, as the command line explains it to a recruiter.
enum class Connection {
    // The server refused, by its SQLSTATE.
    WrongPassword,
    LoginNotLetIn, // pg_hba.conf lets the login in from nowhere here, or the server knows no such login
    NoDatabase,
    NoConnectRight,
    TooManyConnections,
    ServerStarting,
    ProtocolRefused,
    // Before any server said a word.
    PasswordNeeded,
    NoAnswer,
    CertificateName, // the server's certificate names another host
    CertificateUnverified, // the root certificate did not sign it, or it expired
    RootCertificateFile, // the root certificate file cannot be read
    CertificateFile, // the login's own certificate file cannot be read
    NoTls, // the settings ask for TLS, the server offers none
    Refused, // nobody takes connections at that address and port
    UnknownHost,
    NoLocalServer, // no server's socket in the folder named (or the default one)
    NetworkUnreachable,
    Unknown,
};

// The message for what happened; arguments fill its %1, %2 ….
Told told(Notice notice, const QStringList &arguments = {});
// Tells it through prompts: true when the user chose OK.
bool tell(Prompts &prompts, Notice notice, const QStringList &arguments = {});

// The first line of a connection's failure as the command line and the opening of a store explain it.
QString told(Connection connection);

// The message for fault met by command. StoreFault::Rejected is a failure of the statement itself (a
// value the store refused): the command's own failure. file names the file a backup wrote, or the
// lookup list's file that could not be written.
Told told(Command command, StoreFault fault, const QString &file = QString());

// Tells it through prompts.
void tell(Prompts &prompts, Command command, StoreFault fault, const QString &file = QString());

} // namespace FaultWording
