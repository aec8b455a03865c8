#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One recruitment record: an interview appointment and what became of it. Texts are as stored; a
// record this program writes holds its date in the list's form (2015-03-07), its flags as "是" or
// "否" and the remark's line breaks as CR LF.
struct Record {
    qint64 id = 0;
    // The server's count of the record's saves when it was read, which a save must still find; 0
    // where the store keeps none.
    qint64 version = 0;
    QString date;
    QString entity; // 主体, the hiring entity
    QString inviter; // 邀约者
    QString applicant; // 应聘者; with the telephone, what an import matches records by
    QString telephone;
    QString interviewer; // 面试人
    QString arrived; // 是否到岗: only "是" counts as yes
    QString remark;
    QString followedUp; // 录用跟踪: only "是" counts as yes
#ifdef RECRUITMENT_PROBE_FIELD
    // A field that exists only in the probe build, which proves that a field added to RecordFields
    // and the schemas reaches every layer.
    QString channel; // 来源渠道
#endif

    static QString yes() { return QStringLiteral("是"); }
    static QString no() { return QStringLiteral("否"); }
    static bool isYes(const QString &flag) { return flag == yes(); }
};

// The fields of a record: the one description every layer follows. Each field has its stored
// column, its caption, its kind, whether it is part of the key an import matches records by, its
// width in the list and its place in an export line. The stored columns are short pinyin initials of
// the captions. A field added here (and to the schemas) is stored, read, listed, exported and
// imported by both stores; an array over the fields is sized by Count and checked by static_assert.
namespace RecordFields {

enum Field {
    Date,
    Entity,
    Inviter,
    Applicant,
    Telephone,
    Interviewer,
    Arrived,
    Remark,
    FollowedUp,
#ifdef RECRUITMENT_PROBE_FIELD
    Channel,
#endif
    Count
};

// Text: any text; Flag: "是" or "否" (only "是" counts as yes); Date: the list's date form.
enum class Kind { Text, Flag, Date };

struct Description {
    const char *column;
    const char16_t *caption;
    Kind kind;
    bool key; // the applicant and the telephone: what an import matches records by
    int listWidth; // pixels at scale 1; the remark's is its least, it takes what the window has left
    QString Record::*member;
    // The column's declared type in the single-user file's table, as other programs read it.
    const char *fileType;
};

// In the fields' order.
extern const Description table[Count];

// "addtime", "zt", "yys", "yps", "tel", "msr", "yndg", "bs", "yngs".
inline const char *column(Field field) { return table[field].column; }
// Every statement that names all the stored columns takes them from here, in the fields' order:
// "addtime,zt,yys,yps,tel,msr,yndg,bs,yngs", each column after prefix ("i." gives "i.addtime,…").
QByteArray columnList(const char *prefix = "");
// "yps,tel": the columns of the pair an import matches records by (the key fields), after prefix.
QByteArray pairColumns(const char *prefix = "");
static_assert(Applicant < Telephone, "the pair's columns name the applicant first");
// "insert into main_qzpt_com (addtime,…,yngs) values(?,…,?)" with ? for SQLite or $1 … $9 for
// the server (placeholder '?' or '$').
QByteArray insertStatement(char placeholder);
// "addtime=?,zt=?,…,yngs=?", or with $1 … $9.
QByteArray assignments(char placeholder);
// 日期, 主体, 邀约者, 应聘者, 电话号码, 面试人, 是否到岗, 备注（未到岗原因）, 录用跟踪.
QString caption(Field field);
inline Kind kind(Field field) { return table[field].kind; }
inline bool isKey(Field field) { return table[field].key; }
inline int listWidth(Field field) { return table[field].listWidth; }
// "DATETIME", "VARCHAR (50)", … "TEXT", "VARCHAR (4)".
inline const char *fileType(Field field) { return table[field].fileType; }

// An export line: the month, the date and the weekday the date reads as, then every other field in
// the fields' order.
constexpr int ExportMonth = 0;
constexpr int ExportWeekday = 2;
constexpr int ExportCount = Count + 2;
// The field's place among the fields of an export line, counted from 0.
constexpr int exportColumn(Field field)
{
    return field == Date ? 1 : 3 + (int(field) - 1);
}
static_assert(Date == 0, "the date is the first field: an export line and the list put it first");

QString &value(Record &record, Field field);
const QString &value(const Record &record, Field field);

// The field at a place of an export line; Count for the month and the weekday, which the date gives.
constexpr Field exportField(int column)
{
    return column == ExportMonth || column == ExportWeekday ? Count : column == 1 ? Date : Field(column - 2);
}
// 月份, 星期, or the caption of the field at that place of an export line.
QString exportCaption(int column);
// The one field whose text holds line breaks (CR LF): a CSV line holds it with each of them as a
// space, a workbook's cell wraps its lines, the editor gives it a box of several lines.
constexpr bool holdsLineBreaks(Field field)
{
    return field == Remark;
}

} // namespace RecordFields
