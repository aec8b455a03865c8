#pragma once

#include <QString>

class RecordStore;
class Prompts;
class RecordListController;

// Whether the record editor adds a record or changes one the list showed.
enum class EditorMode { New, Modify };
// "新建" or "修改", as the editor's title begins.
QString editorModeCaption(EditorMode mode);

// The services the editing windows use, the same for the whole run.
struct EditorSession {
    RecordStore &db;
    Prompts &prompts;
    RecordListController &list;
    QString runDirectory;
};
