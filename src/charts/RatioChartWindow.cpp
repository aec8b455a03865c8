#include "RatioChartWindow.h"

RatioChartWindow::RatioChartWindow(Database &db, Prompts &prompts, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_prompts(prompts)
{
    setObjectName(QStringLiteral("RatioChartWindow"));
    setWindowTitle(QStringLiteral("占比图表"));
}
