#pragma once
#include "screens/project/TimelineFilter.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QList>
#include <QWidget>

class AppSettings;
class FocusRing;
class QLineEdit;
class ProgressSpinner;

// One filter chip: the filter's name on a rounded rectangle, white on the accent colour while selected.
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    FilterChip(CommitTypeFilter filter, QWidget* parent = nullptr);
    CommitTypeFilter filter() const { return m_filter; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CommitTypeFilter m_filter;
    FocusRing* m_focusRing;
};

// The search field and the filter chips above the timeline. The text and the filter belong to the timeline;
// the bar shows them and reports edits. It takes the keyboard focus when it comes into view.
class TimelineSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit TimelineSearchBar(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    CommitTypeFilter filter() const { return m_filter; }
    void setFilter(CommitTypeFilter filter);
    QLineEdit* field() const { return m_field; }
    QAbstractButton* clearButton() const { return m_clear; }
    const QList<FilterChip*>& chips() const { return m_chips; }

Q_SIGNALS:
    void textEdited(const QString& text);
    void filterChosen(CommitTypeFilter filter);

protected:
    void showEvent(QShowEvent*) override;

private:
    QLineEdit* m_field;
    QAbstractButton* m_clear;
    QList<FilterChip*> m_chips;
    CommitTypeFilter m_filter = CommitTypeFilter::all;
};

// "Refreshing timeline…" on a faint accent strip that pulses (the symbol turns and the strip fades with it) while
// shown, whatever the reduce-motion setting.
class TimelineRefreshBar : public QWidget {
    Q_OBJECT
public:
    explicit TimelineRefreshBar(QWidget* parent = nullptr);
    bool isPulsing() const;
    // 0 at rest, 1 at the height of a swing.
    qreal phase() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Where the symbol and the text begin: the two centred, 6 points apart.
    qreal contentLeft() const;

    ProgressSpinner* m_spinner;
};

// What the timeline shows instead of rows: its loading, empty and no-match states.
class TimelineStatePanel : public QWidget {
    Q_OBJECT
public:
    enum class Mode { loading, empty, noMatch };
    TimelineStatePanel(AppSettings* settings, QWidget* parent = nullptr);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    // The texts shown, top to bottom.
    QStringList texts() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    AppSettings* m_settings;
    Mode m_mode = Mode::loading;
    ProgressSpinner* m_spinner;
};
