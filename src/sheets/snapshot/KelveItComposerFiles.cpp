/*
 * Lists the changed files and lets the user keep some of them out of the snapshot, for this time
 * or for good. The rows come from the folder watcher's current status, while m_excludedFiles,
 * keyed by path, says which of them are skipped; the warning shows the flagged files that are not
 * in that set. Row menus and warning buttons change the set and then call filesChanged, which
 * builds rows and warning anew from it. Leaving out a flagged file also collects its path for the
 * safety-rules offer, whose "Yes" writes the ignore lines. The build methods must run before any
 * rebuild, since the rebuilds fill their holders.
 */
#include "sheets/snapshot/KelveItComposer.h"

#include "design/FocusRing.h"
#include "design/GuardedTask.h"
#include "design/Icons.h"
#include "design/PlainButton.h"
#include "design/SheetParts.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "git/GitSafety.h"
#include "git/GitTidy.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "sheets/snapshot/KelveItFlow.h"
#include "sheets/snapshot/KelveItParts.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

// The changed files with skip and ignore, the private-file warning and the offer to add a left-out file to the
// safety rules.

using KelveItParts::bare;

namespace {

// A changed file's row: Tab reaches it, named by its path, and the menu key or Shift+F10 opens its menu.
class FileRow : public TintedBox {
public:
    // The custom policy makes Qt report a right click as customContextMenuRequested, the same
    // signal keyPressEvent emits, so one connection serves mouse and keyboard.
    FileRow(AdaptiveColor tint, const QString& path) : TintedBox(tint, std::nullopt, 4), m_focusRing(new FocusRing(this))
    {
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(path);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    bool event(QEvent* event) override
    {
        // The keyboard's menu request is answered in keyPressEvent, below the row.
        if (event->type() == QEvent::ContextMenu
            && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            // Accepted and reported as handled, so the request neither opens a second menu nor
            // travels on to the parent widget.
            event->accept();
            return true;
        }
        return TintedBox::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // The modifiers must be Shift alone: Ctrl+Shift+F10 goes to the base class like any other
        // key. The point is in the row's own coordinates, 8 in from the left at its bottom edge,
        // and the receiver maps it to the screen.
        if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier))
            Q_EMIT customContextMenuRequested(QPoint(8, height()));
        else
            TintedBox::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first, so the ring lies on top of the tint.
        TintedBox::paintEvent(event);
        QPainter painter(this);
        m_focusRing->paint(painter, rect(), 4);
    }

private:
    FocusRing* m_focusRing;
};

// The three texts of the private-file warning for `count` files: title, body, dismiss button.
QStringList privateFileWarningTexts(int count)
{
    // One file gives "a file", "this file looks" and "this is"; three give "some files", "these
    // files look" and "these are". rebuildWarning reads the texts by position, so their order must
    // stay.
    const bool one = count == 1;
    return {
        QStringLiteral("Heads up — ") + (one ? QStringLiteral("a file") : QStringLiteral("some files"))
            + QStringLiteral(" may contain private keys"),
        QStringLiteral("We can’t be 100% sure, but ")
            + (one ? QStringLiteral("this file looks") : QStringLiteral("these files look"))
            + QStringLiteral(" like ") + (one ? QStringLiteral("it") : QStringLiteral("they"))
            + QStringLiteral(" might contain sensitive data. You probably don’t want to share ")
            + (one ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" if you share to the cloud."),
        QStringLiteral("It’s fine, I know what ") + (one ? QStringLiteral("this is") : QStringLiteral("these are")),
    };
}

// Text on one line, cut at its end when it doesn't fit.
TokenLabel* oneLine(const QString& text, const FontToken& font, AdaptiveColor color)
{
    auto* label = new TokenLabel(text, color, font);
    label->setMaximumLines(1);
    label->setElideMode(Qt::ElideRight);
    return label;
}

// Hands out a reference, so each branch must name a lasting color and not a temporary. The switch
// has no default, which lets compilers warn when a new type is left out; the last return covers
// values outside the enum.
const AdaptiveColor& markerColor(FileChangeType type)
{
    switch (type) {
    case FileChangeType::Added: return Palette::success;
    case FileChangeType::Modified: return Palette::warningTextSecondary;
    case FileChangeType::Deleted: return Palette::danger;
    case FileChangeType::Renamed: return Palette::accent;
    case FileChangeType::Untracked: return Palette::textTertiary;
    }
    return Palette::textTertiary;
}

const AdaptiveColor& rowTint(FileChangeType type)
{
    switch (type) {
    case FileChangeType::Added: return Palette::successSubtle;
    case FileChangeType::Modified: return Palette::warningSubtle;
    case FileChangeType::Deleted: return Palette::dangerSubtle;
    case FileChangeType::Renamed: return Palette::accentSubtle;
    case FileChangeType::Untracked: return Palette::surfaceHover;
    }
    return Palette::surfaceHover;
}

// The sign repeats in text what the colors say, so a row's type can be told without them.
QString marker(FileChangeType type)
{
    switch (type) {
    case FileChangeType::Added: return QStringLiteral("+");
    case FileChangeType::Modified: return QStringLiteral("~");
    case FileChangeType::Deleted: return QStringLiteral("-");
    case FileChangeType::Renamed: return QStringLiteral("R");
    case FileChangeType::Untracked: return QStringLiteral("?");
    }
    return {};
}

} // namespace

void KelveItComposer::buildFileList(QVBoxLayout* column)
{
    // files
    m_fileList = new QWidget;
    auto* files = bare<QVBoxLayout>(m_fileList, 8);
    auto* fileHeader = new QHBoxLayout;
    m_fileCount = wrappingText({}, Palette::textSecondary, Typography::captionSemibold);
    m_fileCount->setObjectName(QStringLiteral("fileCount"));
    fileHeader->addWidget(m_fileCount, 1); // the row's width, so a longer wording stays on one line
    // Has no text yet; rebuildFileRows sets the wording, the arrow and whether the button is
    // visible.
    m_showAllButton = new PlainButton({}, Typography::captionSemibold, Palette::accent);
    m_showAllButton->setObjectName(QStringLiteral("showAllFiles"));
    connect(m_showAllButton, &QAbstractButton::clicked, this, &KelveItComposer::toggleShowAllFiles);
    fileHeader->addWidget(m_showAllButton);
    files->addLayout(fileHeader);
    auto* listBox = new TintedBox(Palette::surface, Palette::border, 8);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(1, 1, 1, 1);
    m_fileScroll = new QScrollArea;
    m_fileScroll->setFrameShape(QFrame::NoFrame);
    m_fileScroll->setWidgetResizable(true);
    m_fileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its viewport each fill their own background, so both are turned off to
    // let the box's surface color through.
    m_fileScroll->viewport()->setAutoFillBackground(false);
    m_fileScroll->setAutoFillBackground(false);
    scrollStop(m_fileScroll, QStringLiteral("Changed files"));
    listLayout->addWidget(m_fileScroll);
    files->addWidget(listBox);
    column->addWidget(m_fileList);
}

void KelveItComposer::buildSafety(QVBoxLayout* column)
{
    // private-file warning (filled in rebuildWarning), safety-rules offer
    m_warningHolder = new QWidget;
    auto* warningLayout = new QVBoxLayout(m_warningHolder);
    warningLayout->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_warningHolder);
    m_offerHolder = new QWidget;
    auto* offerLayout = new QVBoxLayout(m_offerHolder);
    offerLayout->setContentsMargins(0, 6, 0, 0);
    auto* offer = new TintedBox(Palette::accentSubtle.opacity(0.3), std::nullopt, 8);
    offer->setObjectName(QStringLiteral("safetyOffer"));
    auto* offerRow = new QHBoxLayout(offer);
    offerRow->setContentsMargins(10, 10, 10, 10);
    offerRow->setSpacing(8);
    offerRow->addWidget(new SymbolView(QStringLiteral("shield.checkered"), 12, Palette::accent));
    offerRow->addWidget(wrappingText(QStringLiteral("Add to your safety rules so it won’t show up in future kelves?"),
                                     Palette::textSecondary, Typography::caption),
                        1);
    auto* yes = new PlainButton(QStringLiteral("Yes"), Typography::captionSemibold, Palette::accent);
    connect(yes, &QAbstractButton::clicked, this, &KelveItComposer::acceptSafetyOffer);
    auto* no = new PlainButton(QStringLiteral("No"), Typography::caption, Palette::textTertiary);
    connect(no, &QAbstractButton::clicked, this, &KelveItComposer::declineSafetyOffer);
    offerRow->addWidget(yes);
    offerRow->addWidget(no);
    offerLayout->addWidget(offer);
    column->addWidget(m_offerHolder);
}

// Flagged files a and b with a skipped give b alone; including a again brings it back. After a
// dismissal the result is empty, whatever is flagged.
QStringList KelveItComposer::warnedFiles() const
{
    if (m_flaggedFilesDismissed)
        return {};
    QStringList shown;
    for (const QString& path : m_flaggedFiles) {
        if (!m_excludedFiles.contains(path))
            shown << path;
    }
    return shown;
}

QMenu* KelveItComposer::menuForFile(const FileChange& file)
{
    auto* menu = new QMenu(this);
    // The menu frees itself when it closes, so a caller just pops it up and must not keep the
    // pointer afterwards.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions capture copies, since they run after this call has returned and the caller's
    // `file` may be gone.
    const QString path = file.name;
    if (m_excludedFiles.contains(path)) {
        menu->addAction(Icons::icon(QStringLiteral("checkmark")), QStringLiteral("Include in this kelve"), this,
                        [this, path] { includeFile(path); });
    } else {
        menu->addAction(Icons::icon(QStringLiteral("eye.slash")), QStringLiteral("Skip this kelve"), this,
                        [this, path] { skipFile(path); });
    }
    menu->addSeparator();
    // Worked out once, so the pattern named in the menu is the very one passed to alwaysIgnore.
    const QString pattern = GitService::ignorePattern(path);
    menu->addAction(Icons::icon(QStringLiteral("nosign")), QStringLiteral("Always ignore (") + pattern + u')', this,
                    [this, file, pattern] { alwaysIgnore(file, pattern); });
    return menu;
}

// Call this after m_excludedFiles has changed: the rows, their count and the warning are all
// computed from the set as it stands now.
void KelveItComposer::filesChanged()
{
    rebuildFileRows();
    rebuildWarning();
    refresh();
}

void KelveItComposer::skipFile(const QString& path)
{
    // Skipping from the row menu doesn't add to m_leftOutSinceOffer, so it concerns this snapshot
    // alone and leads to no ignore rule.
    m_excludedFiles.insert(path);
    filesChanged();
}

void KelveItComposer::includeFile(const QString& path)
{
    m_excludedFiles.remove(path);
    // Taken off the offer's list too, or a later "Yes" would write an ignore rule for a file the
    // user has just put back.
    m_leftOutSinceOffer.removeAll(path);
    filesChanged();
}

void KelveItComposer::alwaysIgnore(const FileChange& file, const QString& pattern)
{
    const QString path = file.name;
    runGuarded(this, KelveIt::ignore(KelveIt::IgnoreJob{folder(), file, pattern, m_context.folderWatcher}),
               [this, path](const KelveIt::IgnoreResult& result) {
                   // When the rule couldn't be put in place, the skip mark stays, so a file that
                   // was skipped remains out of the snapshot.
                   if (!result.ignored)
                       return;
                   // The ignore rule has taken over from the skip mark. Without this the path
                   // would stay skipped if the file were ever listed again.
                   m_excludedFiles.remove(path);
                   filesChanged();
               },
               [](const QString&) {});
}

void KelveItComposer::leaveOutFlagged(const QString& path)
{
    m_excludedFiles.insert(path);
    m_lastRemovedFile = path;
    // Several files can be left out before the offer is answered: leaving out a and then b makes
    // "Yes" cover both, while m_lastRemovedFile holds just b. The check keeps a path from being
    // listed twice.
    if (!m_leftOutSinceOffer.contains(path))
        m_leftOutSinceOffer << path;
    m_showAddToSafetyRules = true;
    filesChanged();
}

void KelveItComposer::dismissWarning()
{
    // Hides the warning but skips nothing: the flagged files stay in the snapshot unless they are
    // in m_excludedFiles, so the file rows need no rebuild.
    m_flaggedFilesDismissed = true;
    rebuildWarning();
    refresh();
}

void KelveItComposer::acceptSafetyOffer()
{
    // Every file left out since the offer was last answered, each as a rule that matches it alone, wherever it is
    // written.
    for (const QString& path : std::as_const(m_leftOutSinceOffer)) {
        // A path that yields no ignore line is passed over, and a failed write ends that file's
        // turn alone; the loop goes on with the next.
        if (const auto line = GitService::ignoreLineForFile(path)) {
            try {
                GitService::appendToGitignore(*line, folder());
            } catch (...) {
            }
        }
    }
    // Emptied so the next offer starts afresh. The files remain in m_excludedFiles and so stay out
    // of this snapshot as well.
    m_leftOutSinceOffer.clear();
    m_showAddToSafetyRules = false;
    refresh();
}

void KelveItComposer::declineSafetyOffer()
{
    // Declining drops the rules, not the skipping: the files are still left out this time. The
    // next flagged file left out opens a new offer for itself.
    m_leftOutSinceOffer.clear();
    m_showAddToSafetyRules = false;
    refresh();
}

void KelveItComposer::toggleShowAllFiles()
{
    m_showAllFiles = !m_showAllFiles;
    rebuildFileRows();
    refresh();
}

void KelveItComposer::rebuildFileRows()
{
    // Without a watcher the list is simply empty and the count reads 0.
    const QList<FileChange> files =
        m_context.folderWatcher ? m_context.folderWatcher->currentStatus().changedFiles : QList<FileChange>{};
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    // Of 12 files the first 5 get a row until the list is expanded, then all 12; with 3 files both
    // cases give 3.
    const qsizetype shown = m_showAllFiles ? files.size() : std::min<qsizetype>(files.size(), previewFileCount);
    for (qsizetype i = 0; i < shown; ++i) {
        const FileChange file = files[i];
        auto* row = new FileRow(rowTint(file.changeType), file.name);
        row->setObjectName(QStringLiteral("fileRow"));
        row->setProperty("path", file.name);
        // Holds its own copy of `file`, as the list it came from ends with this method. The menu
        // is made at the moment of the request, so it offers skip or include by the state at that
        // time.
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, row, file](const QPoint& at) { menuForFile(file)->popup(row->mapToGlobal(at)); });
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 3, 8, 3);
        line->setSpacing(8);
        auto* mark = new TokenLabel(marker(file.changeType), markerColor(file.changeType), Typography::codeSmall);
        mark->setObjectName(QStringLiteral("marker"));
        mark->setFixedWidth(16); // a column of its own, never squeezed
        line->addWidget(mark);
        // A skipped file is struck through and dimmed: listed, but not saved.
        const bool skipped = m_excludedFiles.contains(file.name);
        auto* name = oneLine(file.name, Typography::caption,
                             skipped ? Palette::textTertiary.opacity(0.5) : Palette::textSecondary);
        name->setObjectName(QStringLiteral("path"));
        QFont font = name->font();
        // Set in both cases on a copy of the label's font, which has to be handed back to take
        // effect.
        font.setStrikeOut(skipped);
        name->setFont(font);
        line->addWidget(name, 1);
        layout->addWidget(row);
    }
    m_fileScroll->setWidget(rows); // deletes the previous rows
    rows->setAutoFillBackground(false); // setWidget turned it on
    const int height = rows->sizeHint().height();
    // Collapsed, the area is exactly as high as its few rows and needs no scroll bar. Expanded, it
    // stops at 160: rows of 300 scroll within 160, rows of 90 take 90.
    m_fileScroll->setFixedHeight(m_showAllFiles ? std::min(height, 160) : height);
    m_fileScroll->setVerticalScrollBarPolicy(m_showAllFiles ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);

    const int count = int(files.size());
    // Counts what the snapshot will hold: the files left out are listed but not saved.
    const int kelved = int(std::count_if(files.begin(), files.end(), [this](const FileChange& file) {
        // Counted file by file rather than as a difference of sizes, because m_excludedFiles may
        // hold paths that are no longer among the changes. Seven files with two skipped read "5
        // files", while the button still says "Show all 7".
        return !m_excludedFiles.contains(file.name);
    }));
    m_fileCount->setText(QString::number(kelved) + QStringLiteral(" file")
                         + (kelved == 1 ? QString() : QStringLiteral("s")) + u' '
                         + ::text(Term::filesWillBeKelved, m_context.settings->namingStyle()));
    m_showAllButton->setVisible(count > previewFileCount);
    m_showAllButton->setText(m_showAllFiles ? QStringLiteral("Show less")
                                            : QStringLiteral("Show all ") + QString::number(count));
    m_showAllButton->setSymbol(m_showAllFiles ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 10, 4,
                               true);
}

void KelveItComposer::rebuildWarning()
{
    if (m_warning) {
        // Losing its parent takes the old box out of the layout and out of sight at once, so it
        // never stands beside the new one while its deletion waits.
        m_warning->setParent(nullptr);
        m_warning->deleteLater(); // its own button may be what called
        m_warning = nullptr;
    }
    const QStringList paths = warnedFiles();
    // With nothing to warn about m_warning stays null, which the next rebuild relies on.
    if (paths.isEmpty())
        return;
    const QStringList texts = privateFileWarningTexts(int(paths.size()));
    auto* box = new TintedBox(Palette::warningSubtle, Palette::warning.opacity(0.3), 8);
    box->setObjectName(QStringLiteral("privateFileWarning"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SymbolView(QStringLiteral("shield.trianglebadge.exclamationmark.fill"), 14, Palette::warning));
    auto* titleText = wrappingText(texts[0], Palette::textPrimary, Typography::captionSemibold);
    titleText->setObjectName(QStringLiteral("warningTitle"));
    title->addWidget(titleText, 1);
    column->addLayout(title);
    column->addWidget(wrappingText(texts[1], Palette::textSecondary, Typography::caption));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (const QString& path : paths) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        row->addWidget(new SymbolView(QStringLiteral("doc.text"), 10, Palette::warning));
        row->addWidget(oneLine(path, Typography::codeSmall, Palette::textSecondary), 1);
        auto* leaveOut =
            new PlainButton(QStringLiteral("Don’t include"), Typography::captionSemibold, Palette::danger);
        leaveOut->setTakesFocus(true); // reached by Tab, with room for its ring between the rows
        leaveOut->setProperty("path", path);
        // The path is copied into the connection, since the loop variable is gone by the time of
        // the click. Deferred deletion of the box keeps that copy alive while leaveOutFlagged
        // rebuilds the warning.
        connect(leaveOut, &QAbstractButton::clicked, this, [this, path] { leaveOutFlagged(path); });
        row->addWidget(leaveOut);
        rows->addLayout(row);
    }
    column->addLayout(rows);
    auto* dismiss = new PlainButton(texts[2], Typography::caption, Palette::accent);
    dismiss->setObjectName(QStringLiteral("dismissWarning"));
    connect(dismiss, &QAbstractButton::clicked, this, &KelveItComposer::dismissWarning);
    auto* dismissRow = new QHBoxLayout;
    dismissRow->setContentsMargins(0, 2, 0, 0);
    dismissRow->addWidget(dismiss);
    dismissRow->addStretch();
    column->addLayout(dismissRow);
    m_warningHolder->layout()->addWidget(box);
    // A child added to a visible parent would otherwise be shown only once events are processed,
    // which is too late for the layout step below.
    box->show();
    m_warning = box;
    m_warningHolder->show();
    layOutNow(box);
}
