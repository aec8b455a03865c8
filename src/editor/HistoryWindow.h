#pragma once

#include "HistoryEntry.h"

#include <QDialog>

#include <vector>

class QLabel;
class QTableWidget;

// "修改记录": a record's history on the server, read-only, one row for each entry as it is given
// (newest first): the time, who, what was done, and for a change each field as 旧值 → 新值.
class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    // title names the record in the line above the list ("张三 13800000000"); none: no line.
    explicit HistoryWindow(
        const std::vector<HistoryEntry> &entries, const QString &title = QString(), QWidget *parent = nullptr);

    // What an entry says in the list's last column, beside its action (新增, 修改, 删除, 上传): for a
    // change a line per changed field ("电话号码：138… → 139…"), for a deletion a line for each
    // value the record had ("电话号码：139…"), for an addition nothing, for an upload the file the
    // record came from ("从单机版文件上传：D:\旧电脑\hrdate.qzpt"). An empty value is "（空）".
    static QString describe(const HistoryEntry &entry);

private:
    QTableWidget *m_table = nullptr;
};
