#pragma once
#include "design/SheetFrame.h"
#include "design/TintedBox.h"
#include "services/PullRequest.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class PlainButton;
class FocusRing;
class QVBoxLayout;
class TokenLabel;

// One open suggested change in the list: the author's picture, the title, who and when, and a chevron. A button:
// clicking it (or Space with keyboard focus) opens the change.
class SuggestedChangeRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit SuggestedChangeRow(const PullRequest& change, QWidget* parent = nullptr);
    const PullRequest& change() const { return m_change; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PullRequest m_change;
    FocusRing* m_focusRing;
};

// The card of the project's open suggested changes: their count, the "Suggest a change" link while it is offered,
// and one row per change in the list's order. Draws nothing while the list is empty.
class SuggestedChangesView : public TintedBox {
    Q_OBJECT
public:
    explicit SuggestedChangesView(QWidget* parent = nullptr);

    void setPullRequests(const QList<PullRequest>& list);
    const QList<PullRequest>& pullRequests() const { return m_list; }
    void setSuggestLinkShown(bool shown);
    bool isSuggestLinkShown() const;
    QList<SuggestedChangeRow*> rows() const;

Q_SIGNALS:
    void suggestChangeClicked();
    void changeClicked(const PullRequest& change);

private:
    void rebuild();

    QList<PullRequest> m_list;
    TokenLabel* m_count;
    PlainButton* m_link;
    QVBoxLayout* m_rows;
};
