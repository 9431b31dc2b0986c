/*
 * Decides which buttons a hovered timeline row offers and carries out the one pressed, and opens
 * and closes the popover of a version tag. rowActions() gives each button a name, and
 * triggerAction() gets that name back, so the two must agree on the strings. Most names become a
 * sheetRequested signal; "undo" instead starts a coroutine that pauses the folder watcher, undoes
 * the snapshot and reports through undoFinished. The popover and m_activeTag are kept in step by a
 * callback the frame runs as it is destroyed.
 */
#include "screens/project/TimelineView.h"

#include "design/Palette.h"
#include "git/GitSnapshot.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"

#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using Kind = CommitType::Kind;

// The frameless popover a tag chip opens; tells its owner when it closes.
class TagPopoverFrame : public QFrame {
public:
    TagPopoverFrame(QWidget* parent, std::function<void()> closed)
        : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
        , m_closed(std::move(closed))
    {
        setObjectName(QStringLiteral("tagPopover"));
        setAttribute(Qt::WA_DeleteOnClose);
    }
    ~TagPopoverFrame() override
    {
        if (m_closed)
            m_closed();
    }
    // For an owner that is ending the popover itself. A closed frame is destroyed only later, from
    // the event loop, and its callback would then clear the m_activeTag of a popover opened in the
    // meantime.
    void dropCallback() { m_closed = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::background.in(this));
        p.setPen(Palette::border.in(this));
        // A one-pixel outline reaches one pixel past the rectangle's right and bottom: a 200 by
        // 100 frame needs a 199 by 99 rectangle to keep all four sides visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    std::function<void()> m_closed;
};

// The parameters are taken by value because they must outlive the caller's; the watcher and the
// view are QPointers, as either may be destroyed while the coroutine is suspended.
QCoro::Task<> undoTask(QPointer<FolderWatcher> watcher, QPointer<TimelineView> view, QString folder, QString fullHash)
{
    bool succeeded = false;
    if (watcher) {
        WatcherPause pause(watcher);
        co_await pause.begin();
        // A failure is caught here so that the pause still ends and undoFinished still goes out,
        // with false.
        try {
            co_await GitService::undoSnapshotIfHead(fullHash, folder);
            succeeded = true;
        } catch (...) {
            // The timeline stays as it was; the watcher carries on.
        }
        pause.end();
        // Checked again, since the watcher may have gone during the waits above. The refresh comes
        // after the pause has ended and before the view hears of the result.
        if (watcher && succeeded)
            co_await watcher->refreshAll();
    }
    if (view)
        Q_EMIT view->undoFinished(succeeded);
}

} // namespace

TimelineView::~TimelineView()
{
    // The frame is a child widget, so it would otherwise be deleted by the base class, after this
    // view's own members are gone.
    if (auto* frame = static_cast<TagPopoverFrame*>(m_popover.data())) {
        frame->dropCallback();
        delete frame;
    }
}

QList<TimelineRowAction> TimelineView::rowActions(const TimelineItem& item) const
{
    const CommitEntry& commit = item.commit();
    const Kind kind = item.commitKind();
    QList<TimelineRowAction> actions;
    // Stubs of tossed ideas and automatic saves get no buttons, nor does a line that is not a
    // snapshot.
    if (item.kind != TimelineItem::Kind::commit || item.row().isTossedStub || kind == Kind::AutoSave)
        return actions;
    const NamingStyle style = namingStyle();
    const bool onIdeaBranch = m_model->inputs().currentBranch.startsWith(QLatin1String("idea/"));
    // Keep and toss need both: an idea's first snapshot seen from "main" offers compare but
    // neither of these.
    if (kind == Kind::IdeaStarted && onIdeaBranch) {
        actions.append({QStringLiteral("keep"), ButtonStyle::ideaKeep, QStringLiteral("checkmark"),
                        text(Term::keep, style), QStringLiteral("git checkout main && git merge"),
                        QStringLiteral("Merge experiment into your project"), true, Term::keep});
        actions.append({QStringLiteral("toss"), ButtonStyle::ideaToss, QStringLiteral("trash"), text(Term::toss, style),
                        QStringLiteral("git checkout main && git branch -D"),
                        QStringLiteral("Discard experiment and return to main"), true, Term::toss});
    }
    if (kind == Kind::IdeaStarted || kind == Kind::IdeaKept)
        actions.append({QStringLiteral("compare"), ButtonStyle::smallSecondary, QStringLiteral("arrow.left.arrow.right"),
                        QStringLiteral("Compare"), QStringLiteral("git diff <fork>..<tip>"),
                        QStringLiteral("See everything that changed during this experiment")});
    actions.append({QStringLiteral("peek"), ButtonStyle::smallSecondary, QStringLiteral("eye"), text(Term::peek, style),
                    QStringLiteral("git diff ") + commit.id + QStringLiteral("~1 ") + commit.id,
                    QStringLiteral("See what changed in this snapshot"), false, Term::peek});
    if (m_context.settings && m_context.settings->hasAPIKey())
        actions.append({QStringLiteral("explain"), ButtonStyle::smallSecondary, QStringLiteral("sparkles"),
                        QStringLiteral("Explain"), QStringLiteral("git show ") + commit.id,
                        QStringLiteral("Have your AI assistant explain this snapshot in plain words")});
    actions.append({QStringLiteral("goBack"), ButtonStyle::smallSecondary, QStringLiteral("arrow.counterclockwise"),
                    text(Term::goBackToThis, style), QStringLiteral("git checkout ") + commit.id + QStringLiteral(" -- ."),
                    QStringLiteral("Restore files to this version"), false, Term::goBackToThis});
    if (item.offersUndo)
        actions.append({QStringLiteral("undo"), ButtonStyle::smallSecondary, QStringLiteral("arrow.uturn.backward"),
                        text(Term::undoKelve, style), QStringLiteral("git reset --soft HEAD~1"),
                        QStringLiteral("Undo this save and put files back as unsaved changes"), false,
                        Term::undoKelve});
    if (item.tags().isEmpty())
        actions.append({QStringLiteral("markVersion"), ButtonStyle::smallSecondary, QStringLiteral("flag"),
                        text(Term::markVersion, style), QStringLiteral("git tag -a <name>"),
                        QStringLiteral("Mark this snapshot as a named version"), false, Term::markVersion});
    return actions;
}

void TimelineView::triggerAction(const QString& name)
{
    const int row = hoveredRow();
    if (row < 0)
        return;
    // A copy, because the entry belongs to the model's log, which may change while the slots of
    // the signals below run.
    const CommitEntry commit = m_model->item(row).commit();
    if (name == QLatin1String("keep"))
        Q_EMIT sheetRequested(QStringLiteral("keepIdea"), std::nullopt);
    else if (name == QLatin1String("toss"))
        Q_EMIT sheetRequested(QStringLiteral("tossIdea"), std::nullopt);
    else if (name == QLatin1String("undo"))
        startUndo(commit);
    else // the other buttons open the sheet of their own name
        Q_EMIT sheetRequested(name, commit);
}

void TimelineView::openTagPopover(const VersionTag& tag, QAbstractButton* chip)
{
    // Closing first also clears the previous tag, so it must come before m_activeTag is set.
    closeTagPopover();
    m_activeTag = tag.id;
    const TagPopoverFactory& factory = m_tagPopoverFactory;
    if (!factory)
        return;
    QPointer<TimelineView> self(this);
    auto* frame = new TagPopoverFrame(this, [self] {
        if (self)
            self->m_activeTag.reset();
    });
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    // The content may ask to close after the frame is already gone; the guard makes that do
    // nothing.
    QPointer<TagPopoverFrame> guard(frame);
    layout->addWidget(factory(tag, m_project.path, [guard] {
        if (guard)
            guard->close();
    }));
    // The position below is worked out from the frame's size, so the size must be settled first.
    // With the chip's top centre at (500, 300) and a frame of 200 by 120, it goes to (400, 176).
    frame->adjustSize();
    // Above the chip, its arrow edge at the bottom.
    const QPoint anchor = chip->mapToGlobal(QPoint(chip->width() / 2, 0));
    frame->move(anchor.x() - frame->width() / 2, anchor.y() - frame->height() - 4);
    m_popover = frame;
    frame->show();
}

void TimelineView::closeTagPopover()
{
    if (auto* frame = static_cast<TagPopoverFrame*>(m_popover.data())) {
        frame->dropCallback();
        frame->close();
    }
    // Done by hand, as the callback that would have done it was dropped.
    m_activeTag.reset();
}

void TimelineView::startUndo(const CommitEntry& entry)
{
    if (m_undoRunning)
        return;
    m_undoRunning = true;
    // Connected before the task starts: a QCoro task runs at once up to its first suspension, and
    // without a watcher it emits undoFinished before returning. Connected afterwards, the flag
    // would stay set and block every later undo.
    connect(this, &TimelineView::undoFinished, this, [this] { m_undoRunning = false; }, Qt::SingleShotConnection);
    undoTask(m_context.folderWatcher, this, m_project.path, entry.fullHash);
}
