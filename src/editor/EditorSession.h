#pragma once

#include "Record.h"

#include <QString>

class RecordStore;
class Prompts;
class RecordListController;

// Whether the record editor adds a record or changes the one last opened.
enum class EditorMode { New, Modify };
// "新建" or "修改", as the editor's title begins.
QString editorModeCaption(EditorMode mode);

// What the editing windows share for the whole run, and the services they use.
struct EditorSession {
    RecordStore &db;
    Prompts &prompts;
    RecordListController &list;
    QString runDirectory;

    EditorMode mode = EditorMode::New;
    // The row last opened for modification during this run, as the list showed it (the date in
    // the list's form). An add keeps it, so a new record starts with the same names.
    Record snapshot;
    QString lookupListName; // "主体", "邀约者" or "面试人"
};
