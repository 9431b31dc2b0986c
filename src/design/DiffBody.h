#pragma once
#include "git/GitRecords.h"
#include "projects/Term.h"

#include <QLabel>
#include <QStackedWidget>

class DiffContentView;

// The body of a sheet that shows a diff: loading, then an error sentence, the lines or the empty state.
class DiffBody : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { loading, error, changes, empty };

    // `changes` holds `diff` (and anything shown with it); `errorText` is where the sentence goes.
    DiffBody(QWidget* loading, QWidget* error, QLabel* errorText, QWidget* changes, DiffContentView* diff,
             QWidget* empty, QWidget* parent = nullptr);

    // `total`: how many lines the diff has when `lines` are only its first ones.
    void showLines(QList<DiffLine> lines, qsizetype total = -1);
    void showError(const QString& sentence);
    State state() const { return State(currentIndex()); }
    QString errorText() const;
    DiffContentView* diff() const { return m_diff; }

private:
    QLabel* m_errorText;
    DiffContentView* m_diff;
};
