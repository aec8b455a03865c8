#pragma once

#include <QString>

class Database;
class Prompts;
class RecordListController;

// The row last opened for modification during this run: the record id from list column 0 and the
// texts of columns 2 and 4 to 11. An add keeps it, so a new record starts with the same names.
struct RowSnapshot {
    int id = 0;
    QString date;
    QString zt;
    QString yys;
    QString yps;
    QString tel;
    QString msr;
    QString yndg;
    QString bs;
    QString yngs;
};

// What the editing windows share for the whole run, and the services they use.
struct EditorSession {
    Database &db;
    Prompts &prompts;
    RecordListController &list;
    QString runDirectory;

    QString mode; // "新建" or "修改"
    RowSnapshot snapshot;
    QString lookupListName; // "主体", "邀约者" or "面试人"
};
