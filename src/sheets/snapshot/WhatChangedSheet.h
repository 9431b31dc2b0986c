#pragma once
#include "design/AppContext.h"
#include "design/DiffSheet.h"
#include "design/SheetParts.h"
#include "design/TintedBox.h"

class StyledButton;
class TermText;

// What differs in a project folder from its last snapshot: the coloured diff of every change, new files included,
// and, with an AI key, a short summary of it in plain words. Only reads; its one button closes it.
class WhatChangedSheet : public DiffSheet {
    Q_OBJECT
public:
    enum class SummaryState { nothing, offered, working, shown };

    WhatChangedSheet(const AppContext& context, QString folder, QWidget* parent = nullptr);

    SummaryState summaryState() const { return m_summaryState; }
    QString summaryText() const { return m_summaryText->text(); }
    TermText* title() const { return m_title; }
    TermText* subtitle() const { return m_subtitle; }

    // Shows read lines as the loading task does (also for pictures of the sheet).
    // `total`: how many lines the changes have when `lines` are only their first ones.
    void showLines(QList<DiffLine> lines, qsizetype total = -1);
    void showSummary(const QString& summary);

protected:
    void loadChanges() override;

private:
    void buildSummaryArea();
    void generateSummary();
    void setSummaryState(SummaryState state);

    AppContext m_context;
    QString m_folder;
    TermText* m_title;
    TermText* m_subtitle;
    QWidget* m_summaryArea;
    TintedBox* m_summaryBox;
    QList<QWidget*> m_summaryPages;
    QLabel* m_summaryText;
    StyledButton* m_summarize;
    SummaryState m_summaryState = SummaryState::nothing;
};
