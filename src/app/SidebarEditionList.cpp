/*
 * Lists a project's Editions as clickable rows and carries out the switch from one to another. The
 * watcher's change signal and setActive both lead to refresh, which compares the wanted Editions
 * with those last shown and rebuilds the rows only when they differ. A click on a row leaves the
 * list as switchRequested; the list itself switches nothing. switchEditionPaused is a separate
 * coroutine that pauses the watcher, runs the switch, words a failure, ends the pause and, after
 * success, starts a reload.
 */
#include "app/SidebarEditionList.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Palette.h"
#include "design/RoundedBox.h"
#include "design/Typography.h"
#include "git/GitEditions.h"
#include "git/GitError.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "services/UserFacingMessage.h"
#include "design/PlainText.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr QMargins rowInsets{8, 3, 8, 3};

// The main line goes by its plain name unless the person described it.
QString shownName(const Edition& edition)
{
    // Both conditions count: branch "main" with display name "main" becomes "Main version", while
    // "main" described as "Shop" stays "Shop".
    const bool mainLine = edition.branchName == QLatin1String("main") || edition.branchName == QLatin1String("master");
    if (mainLine && edition.displayName == edition.branchName)
        return QStringLiteral("Main version");
    return edition.displayName;
}

// The symbol is centred in a frame wider than itself, (12 - 9) / 2 = 1.5 on each side, and the
// name starts 12 + 6 = 18 after the row's left inset.
constexpr int symbolFrame = 12;
constexpr int symbolSize = 9;
constexpr int spacing = 6;
} // namespace

EditionRow::EditionRow(const Edition& edition, QWidget* parent) : QAbstractButton(parent), m_edition(edition)
{
    setObjectName(QStringLiteral("editionRow"));
    // The button's text holds the shown name, and paintEvent draws from text(), so the naming rule
    // is applied once, here.
    setText(shownName(edition));
    setFocusPolicy(Qt::TabFocus);
    m_focusRing = new FocusRing(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The pointer shows the hand only over an Edition one can switch to, and is given back on leaving.
    if (!edition.isCurrent)
        setCursor(Qt::PointingHandCursor);
}

QString EditionRow::symbol() const
{
    // There is no default case: a status without its own case ends at the empty name below.
    switch (m_edition.status) {
    case EditionStatus::InProgress:
        return QStringLiteral("hammer.fill");
    case EditionStatus::Live:
        return QStringLiteral("checkmark.seal.fill");
    case EditionStatus::Archived:
        return QStringLiteral("archivebox.fill");
    }
    return {};
}

qreal EditionRow::opacity() const
{
    return m_edition.status == EditionStatus::Archived ? 0.55 : 1.0;
}

QSize EditionRow::sizeHint() const
{
    // The height follows the caption font but never drops below the symbol frame: a font 14 high
    // gives 14 + 3 + 3 = 20, one 10 high gives 12 + 6 = 18.
    const int text = QFontMetrics(Typography::caption.font()).height();
    return {160, qMax(symbolFrame, text) + rowInsets.top() + rowInsets.bottom()};
}

void EditionRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so an archived row dims its background as well as its symbol
    // and name.
    p.setOpacity(opacity());
    const bool current = m_edition.isCurrent;
    if (current)
        paintRoundedBox(p, QRectF(rect()), 4, Palette::editionSubtle.in(this));
    const QRect content = rect().marginsRemoved(rowInsets);
    const qreal midY = content.top() + content.height() / 2.0;
    const qreal symbolLeft = content.left() + (symbolFrame - symbolSize) / 2.0;
    Icons::paint(p, QRectF(symbolLeft, midY - symbolSize / 2.0, symbolSize, symbolSize), symbol(),
                 (current ? Palette::edition : Palette::textTertiary).in(this));

    const QFont font = Typography::caption.font();
    const int left = content.left() + symbolFrame + spacing;
    // QRect::right() is the last column inside, hence the + 1. In a row 160 wide the content spans
    // 8 to 151 and the name starts at 26, leaving 152 - 26 = 126. The qMax keeps a very narrow row
    // from asking for a negative width.
    const int width = qMax(0, content.right() + 1 - left);
    p.setFont(font);
    p.setPen((current ? Palette::textPrimary : Palette::textTertiary).in(this));
    p.drawText(QRect(left, content.top(), width, content.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(withoutDirectionControls(text()), Qt::ElideRight, width));
    m_focusRing->paint(p, rect(), 7);
}

SidebarEditionList::SidebarEditionList(FolderWatcher* watcher, const QString& folder, bool indented, QWidget* parent)
    : QWidget(parent), m_watcher(watcher), m_folder(folder), m_indented(indented)
{
    setObjectName(QStringLiteral("editionList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(leadingInset(), 0, 0, 0);
    layout->setSpacing(1);
    if (watcher != nullptr)
        connect(watcher, &FolderWatcher::editionsChanged, this, &SidebarEditionList::refresh);
    // The list starts inactive, so this first call builds no rows and only hides the widget; rows
    // come with setActive(true) or a later change signal.
    refresh();
}

int SidebarEditionList::leadingInset() const
{
    return m_indented ? 22 : 10;
}

void SidebarEditionList::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    refresh();
}

// Walks the layout rather than the child widgets, because replaced rows remain children until
// their deferred deletion but have already left the layout.
QList<EditionRow*> SidebarEditionList::rows() const
{
    QList<EditionRow*> out;
    for (int i = 0; i < layout()->count(); ++i) {
        if (auto* row = qobject_cast<EditionRow*>(layout()->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

void SidebarEditionList::refresh()
{
    // The watcher is held by a QPointer, so once it is destroyed this turns false and the list
    // empties and hides instead of reading a dead object.
    const bool shown = m_active && m_watcher && m_watcher->editions().size() >= 2;
    const std::optional<QList<Edition>> wanted = shown ? std::optional(m_watcher->editions()) : std::nullopt;
    // No value means "show nothing". Two equal lists, or two missing ones, keep the present rows,
    // so a repeated signal doesn't replace a row under the pointer.
    if (wanted != m_shown) {
        m_shown = wanted;
        // A row may be the sender of what led here: old rows go once control returns.
        while (QLayoutItem* old = layout()->takeAt(0)) {
            if (QWidget* w = old->widget()) {
                // Deletion is deferred, so the old row must be hidden now or it would stay visible
                // among the new ones.
                w->hide();
                w->deleteLater();
            }
            // takeAt hands over the layout item, and deleting that item doesn't delete its widget;
            // the two are released separately.
            delete old;
        }
        if (m_shown) {
            QList<Edition> ordered;
            QList<Edition> archived;
            // Splitting into two lists keeps the order within each: Live A, Archived B, InProgress
            // C comes out as A, C, B.
            for (const Edition& edition : *m_shown)
                (edition.status == EditionStatus::Archived ? archived : ordered).append(edition);
            ordered.append(archived);
            for (const Edition& edition : std::as_const(ordered)) {
                auto* row = new EditionRow(edition, this);
                // The Edition is captured by value, since the loop's list is gone by the time of a
                // click.
                connect(row, &QAbstractButton::clicked, this,
                        [this, edition] { Q_EMIT switchRequested(edition, m_folder); });
                layout()->addWidget(row);
            }
        }
    }
    setVisible(shown);
}

const QString stillOnSentence = QString::fromUtf16(u"Your project is still on “%1”, as it was before.");

namespace {

// The name of the Edition the folder is on, as the list shows it.
QCoro::Task<QString> currentEditionName(QString folder)
{
    // A listing that fails gives an empty name, which makes the caller leave out the closing
    // sentence, so the first failure is still the one reported.
    try {
        for (const Edition& edition : co_await GitService::listEditions(folder)) {
            if (edition.isCurrent)
                co_return edition.displayName;
        }
    } catch (const std::exception&) {
    }
    co_return QString();
}

} // namespace

// The arguments are taken by value because the coroutine outlives the call at its first
// suspension; references could dangle by then. The QPointer turns null if the watcher goes
// meanwhile.
QCoro::Task<std::optional<QString>> switchEditionPaused(QPointer<FolderWatcher> watcher, QString branch,
                                                        QString folder)
{
    WatcherPause pause(watcher);
    co_await pause.begin();
    std::optional<QString> failure;
    bool putBack = true;
    try {
        co_await GitService::switchEdition(branch, folder);
    } catch (const GitError& error) {
        failure = userFacingMessage(error);
        // A switch that stopped partway is known by both its kind and its exact text. The folder
        // is then not where it was, so the "still on" sentence must not follow.
        putBack = error.kind() != GitError::Kind::InvalidInput || error.text() != GitService::partlySwitchedSentence;
    } catch (const std::exception& error) {
        failure = userFacingMessage(error);
    }
    // A switch that failed left the folder where it stood: the sentence says where that is.
    if (failure && putBack) {
        // This lookup stands after the handlers because C++ allows no co_await inside a catch
        // block; the flags above carry the outcome here.
        const QString name = co_await currentEditionName(folder);
        if (!name.isEmpty())
            *failure += u' ' + stillOnSentence.arg(name);
    }
    pause.end();
    if (!failure)
        startReload(watcher);
    co_return failure;
}
