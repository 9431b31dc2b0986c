/*
 * Shows the open suggested changes as a card with a header and one clickable row per change. A new
 * list replaces the stored one and rebuilds every row, and a click on a row comes out of the card
 * as a signal carrying that change. The card hides itself while the list is empty, which takes the
 * header's link with it. Whether the link is offered is a separate switch that a new list leaves
 * alone.
 */
#include "screens/project/SuggestedChangesView.h"

#include "design/AvatarView.h"
#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Palette.h"
#include "design/PlainButton.h"
#include "design/RoundedBox.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "design/Typography.h"
#include "projects/Project.h"

#include <QDateTime>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Only 1 takes the singular. Zero gives "0 suggested changes", set while the card is hidden.
QString countText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 suggested change")
                      : QString::number(count) + QStringLiteral(" suggested changes");
}

} // namespace

// ---- SuggestedChangeRow

SuggestedChangeRow::SuggestedChangeRow(const PullRequest& change, QWidget* parent)
    : QAbstractButton(parent), m_change(change)
{
    // The number tells the rows apart: change 42 is named "suggestedChange:42".
    setObjectName(QStringLiteral("suggestedChange:") + QString::number(change.number));
    // paintEvent() does not draw this text; the title on screen is the child label made below.
    setText(change.title);
    setAccessibleName(change.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_focusRing = new FocusRing(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    // Made without a parent: adding it to the row's layout makes the row its owner.
    auto* avatar = new AvatarView(change.authorAvatarURL, 28);
    avatar->setObjectName(QStringLiteral("authorPicture"));
    layout->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = wrappingText(change.title, Palette::textPrimary, Typography::label);
    title->setObjectName(QStringLiteral("changeTitle"));
    title->setMaximumLines(1);
    // With the width hint ignored, a long title cannot widen the row. The label takes the width
    // left between picture and chevron.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    // The age is worked out once, here, so it stays as it is until the row is built again.
    auto* byline = wrappingText(
        QStringLiteral("from @") + change.authorLogin + QStringLiteral(" \u00B7 ")
            + ProjectDates::relativeShortText(change.createdAt, QDateTime::currentDateTimeUtc()),
        Palette::textTertiary, Typography::smallMedium);
    byline->setObjectName(QStringLiteral("byline"));
    byline->setMaximumLines(1);
    byline->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(byline);
    layout->addLayout(texts, 1);
    layout->addWidget(new SymbolView(QStringLiteral("chevron.right"), 11, Palette::textTertiary));
}

void SuggestedChangeRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One path serves both fill and outline, so their edges match. The half-pixel inset keeps the
    // one-pixel outline within the widget.
    QPainterPath shape = roundedBox(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
    p.fillPath(shape, Palette::background.in(this));
    p.setPen(QPen(Palette::border.in(this), 1));
    p.drawPath(shape);
    m_focusRing->paint(p, rect(), 7);
}

// ---- SuggestedChangesView

SuggestedChangesView::SuggestedChangesView(QWidget* parent)
    : TintedBox(Palette::accentSubtle, Palette::accent.opacity(0.15), 12, parent)
{
    setObjectName(QStringLiteral("suggestedChanges"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolView(QStringLiteral("envelope.badge"), 13, Palette::accent));
    m_count = new TokenLabel(QString(), Palette::textPrimary, Typography::subheadline);
    m_count->setObjectName(QStringLiteral("changeCount"));
    header->addWidget(m_count);
    header->addStretch(1);
    m_link = new PlainButton(QStringLiteral("Suggest a change"), Typography::caption, Palette::accent);
    m_link->setObjectName(QStringLiteral("suggestChangeLink"));
    m_link->setSymbol(QStringLiteral("paperplane"), 11, 4);
    m_link->setFocusPolicy(Qt::TabFocus);
    // Stays hidden until setSuggestLinkShown(true).
    m_link->hide();
    header->addWidget(m_link);
    column->addLayout(header);
    column->addSpacing(8);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
    connect(m_link, &QAbstractButton::clicked, this, &SuggestedChangesView::suggestChangeClicked);
    // No list has been set yet, so the card starts hidden, as it is for an empty one.
    setVisible(false);
}

void SuggestedChangesView::setPullRequests(const QList<PullRequest>& list)
{
    // Stored first, because rebuild() reads m_list.
    m_list = list;
    rebuild();
}

void SuggestedChangesView::setSuggestLinkShown(bool shown)
{
    m_link->setVisible(shown);
}

bool SuggestedChangesView::isSuggestLinkShown() const
{
    // Asks for the link's own flag. isVisible() would also be false whenever the card or its
    // window is not shown, even with the link offered.
    return !m_link->isHidden();
}

QList<SuggestedChangeRow*> SuggestedChangesView::rows() const
{
    // Rows are direct children created in list order, and the search finds them in that order.
    return findChildren<SuggestedChangeRow*>();
}

void SuggestedChangesView::rebuild()
{
    // A layout item does not own its widget, so both are deleted. Deleting the rows at once, not
    // later, keeps rows() from returning rows of the previous list.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_count->setText(countText(m_list.size()));
    // The const view keeps the loop from detaching the list, which may share its data with the
    // caller's.
    for (const PullRequest& change : std::as_const(m_list)) {
        auto* row = new SuggestedChangeRow(change, this);
        // The handler holds its own copy of the change, so it does not depend on m_list, which the
        // next call replaces.
        connect(row, &QAbstractButton::clicked, this, [this, change] { Q_EMIT changeClicked(change); });
        m_rows->addWidget(row);
    }
    // Runs for each new list, so it overrides a show or hide made on the card from outside.
    setVisible(!m_list.isEmpty());
}
