#pragma once

#include <QDialog>

class Database;
class Prompts;

// The window of pie charts: records per month of a year, or arrival and hiring ratios in a range.
class RatioChartWindow : public QDialog {
    Q_OBJECT
public:
    RatioChartWindow(Database &db, Prompts &prompts, QWidget *parent = nullptr);

private:
    Database &m_db;
    Prompts &m_prompts;
};
