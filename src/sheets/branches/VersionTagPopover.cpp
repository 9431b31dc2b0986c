/*
 * Shows one version tag in a small popup with three faces: details, a rename form and a removal
 * question. The constructor builds all three once from m_tag; setFace() chooses one and refresh()
 * copies the name field, m_isLoading and m_errorMessage into the widgets, so a method changes
 * those fields first and calls refresh() after. Renaming and removing run as coroutines under
 * runGuarded, whose callbacks close the popup through finishSuccessfully() or leave it open with
 * an error sentence.
 */
#include "sheets/branches/VersionTagPopover.h"

#include "design/Divider.h"
#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/GuardedTask.h"
#include "design/TermText.h"
#include "git/GitSlug.h"
#include "git/GitVersionTags.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "services/UserFacingMessage.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "design/TermLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

using namespace BranchSheet;

const QString VersionTagPopover::renameFailurePrefix = QStringLiteral("Couldn\u2019t rename. ");
const QString VersionTagPopover::removeFailurePrefix = QStringLiteral("Couldn\u2019t remove. ");

namespace {

// Each face is kWidth - 2 * kMargin wide, here 280 - 32 = 248; the outer margins bring the popup
// back to 280.
constexpr int kWidth = 280;
constexpr int kMargin = 16;

// One action of the details face: a symbol in a 16-point box and a term; the whole row is the click target.
class ActionRow : public QAbstractButton {
public:
    ActionRow(const QString& symbol, Term term, AdaptiveColor color, AppSettings* settings, QWidget* parent = nullptr)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(6);
        auto* symbolBox = new QWidget;
        symbolBox->setFixedWidth(16);
        auto* symbolLayout = new QHBoxLayout(symbolBox);
        symbolLayout->setContentsMargins(0, 0, 0, 0);
        symbolLayout->addWidget(new SymbolView(symbol, 12, color), 0, Qt::AlignCenter);
        row->addWidget(symbolBox);
        m_term = new TermText(term, settings);
        m_term->setFont(Typography::body.font());
        m_term->setTextColor(color);
        row->addWidget(m_term);
        row->addStretch(1);
        // Nothing paints this text, as paintEvent draws only the focus ring; the visible word is
        // the TermText in the layout.
        setText(m_term->shownText());
    }
    TermText* term() const { return m_term; }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_focusRing->paint(p, rect(), 4);
    }

private:
    TermText* m_term;
    FocusRing* m_focusRing = new FocusRing(this);
};

// Renames through the engine (which never leaves the version unmarked) and reloads once the new mark exists.
QCoro::Task<GitService::VersionTagRename> renameTask(QPointer<FolderWatcher> watcher, QString oldName,
                                                     QString newName, QString folder)
{
    // A rename whose old tag couldn't be removed still returns normally, with removalFailure set,
    // so the reload below runs for it too. An exception skips the reload.
    GitService::VersionTagRename result = co_await GitService::renameVersionTag(oldName, newName, folder);
    if (watcher)
        watcher->refreshAll();
    co_return result;
}

// Takes copies and a QPointer because the coroutine goes on after removeTag() has returned, and
// the watcher may be destroyed while git runs. If deleting throws, the reload is skipped.
QCoro::Task<> removeTask(QPointer<FolderWatcher> watcher, QString name, QString folder)
{
    co_await GitService::deleteVersionTag(name, folder);
    if (watcher)
        watcher->refreshAll();
}

QVBoxLayout* faceColumn(QWidget* face)
{
    auto* col = new QVBoxLayout(face);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    return col;
}

} // namespace

VersionTagPopover::VersionTagPopover(AppContext& context, Project project, VersionTag tag, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint),
      m_context(context),
      m_project(std::move(project)),
      m_tag(std::move(tag))
{
    setObjectName(QStringLiteral("versionTagPopover"));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // One face shows at a time; a hidden one takes no room (a stacked layout would size to the widest face's
    // unwrapped text).
    m_faces = {buildDetails(), buildRename(), buildConfirm()};
    // The position in m_faces must match the order of the Face enum (0 details, 1 rename, 2
    // confirmRemoval), because setFace() compares the two numbers.
    for (QWidget* face : m_faces)
        outer->addWidget(face);
    // Must follow the three builders: setFace() calls refresh(), which writes to widgets of the
    // details and rename faces.
    setFace(Face::details);
}

QWidget* VersionTagPopover::buildDetails()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("details"));
    // The fixed width gives the wrapping labels a line length to break at, so a long name or
    // message makes the face taller, not wider.
    face->setFixedWidth(kWidth - 2 * kMargin);
    auto* col = faceColumn(face);
    auto* name = new TokenLabel(m_tag.name, Palette::textPrimary, Typography::title);
    name->setObjectName(QStringLiteral("tagName"));
    name->setWordWrap(true);
    col->addLayout(firstLineRow(new SymbolView(QStringLiteral("flag.fill"), 14, Palette::version), name, 8));
    if (m_tag.date) {
        auto* date = new TokenLabel(dateLabel(*m_tag.date), Palette::textTertiary, Typography::caption);
        date->setObjectName(QStringLiteral("tagDate"));
        col->addWidget(date);
    }
    if (showsMessage(m_tag.message)) {
        auto* message = new TokenLabel(*m_tag.message, Palette::textSecondary, Typography::body);
        message->setObjectName(QStringLiteral("tagMessage"));
        message->setWordWrap(true);
        col->addWidget(message);
    }
    m_detailsError = new ErrorLine(ErrorLine::Look{.symbolSize = 11});
    m_detailsError->setObjectName(QStringLiteral("detailsError"));
    col->addWidget(m_detailsError);
    col->addWidget(new Divider);
    auto* actions = new QVBoxLayout;
    // No spacing here, as each ActionRow brings 6 pixels above and below its content, which keeps
    // the gap part of the click target.
    actions->setSpacing(0);
    auto* rename = new ActionRow(QStringLiteral("pencil"), Term::renameVersion, Palette::textPrimary,
                                 m_context.settings);
    rename->setObjectName(QStringLiteral("renameAction"));
    connect(rename, &QAbstractButton::clicked, this, &VersionTagPopover::beginRenaming);
    auto* remove = new ActionRow(QStringLiteral("trash"), Term::removeVersion, Palette::danger, m_context.settings);
    remove->setObjectName(QStringLiteral("removeAction"));
    connect(remove, &QAbstractButton::clicked, this, &VersionTagPopover::askToRemove);
    actions->addWidget(rename);
    actions->addWidget(remove);
    col->addLayout(actions);
    return face;
}

QWidget* VersionTagPopover::buildRename()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("rename"));
    face->setFixedWidth(kWidth - 2 * kMargin);
    auto* col = faceColumn(face);
    auto* title = new TermLabel(Term::renameVersion, m_context.settings, Palette::textPrimary, Typography::title);
    title->setWordWrap(true);
    col->addLayout(firstLineRow(new SymbolView(QStringLiteral("pencil"), 14, Palette::version), title, 8));
    auto* renaming = new TokenLabel(QStringLiteral("Renaming \"%1\"").arg(m_tag.name), Palette::textTertiary,
                                    Typography::caption);
    renaming->setWordWrap(true);
    col->addWidget(renaming);
    col->addSpacing(4);
    auto* fieldBlock = new QVBoxLayout;
    fieldBlock->setSpacing(6);
    fieldBlock->addWidget(
        new TokenLabel(QStringLiteral("New name"), Palette::textSecondary, Typography::captionSemibold));
    m_newName = new LineField(QStringLiteral("e.g. v1.0, Launch Ready"));
    m_newName->edit()->setObjectName(QStringLiteral("newName"));
    fieldBlock->addWidget(m_newName);
    col->addLayout(fieldBlock);
    m_preview = new QWidget;
    m_preview->setObjectName(QStringLiteral("renamePreview"));
    m_previewText = new TokenLabel(QString(), Palette::version, Typography::codeSmall);
    m_previewText->setObjectName(QStringLiteral("renamePreviewText"));
    m_preview->setLayout(symbolRow(new SymbolView(QStringLiteral("tag"), 11, Palette::textTertiary), m_previewText, 6));
    col->addWidget(m_preview);
    m_renameError = new ErrorLine(ErrorLine::Look{.symbolSize = 11});
    m_renameError->setObjectName(QStringLiteral("renameError"));
    col->addWidget(m_renameError);
    col->addSpacing(4);
    m_rename = new StyledButton(ButtonStyle::primary, QStringLiteral("Rename"));
    m_rename->setObjectName(QStringLiteral("rename"));
    connect(m_rename, &QAbstractButton::clicked, this, &VersionTagPopover::renameTag);
    StyledButton* cancel = addCancelRow(col, {m_rename});
    cancel->setObjectName(QStringLiteral("cancelRename"));
    connect(cancel, &QAbstractButton::clicked, this, &VersionTagPopover::cancelRenaming);
    // Connected last, since refresh() reaches for the preview and the button, which exist by now.
    // From here each edit updates both.
    connect(m_newName->edit(), &QLineEdit::textChanged, this, &VersionTagPopover::refresh);
    return face;
}

QWidget* VersionTagPopover::buildConfirm()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("confirmRemoval"));
    face->setFixedWidth(kWidth - 2 * kMargin);
    auto* col = faceColumn(face);
    auto* question = new TokenLabel(QStringLiteral("Remove this version?"), Palette::textPrimary, Typography::headline);
    auto* questionRow = symbolRow(new SymbolView(QStringLiteral("trash"), 14, Palette::danger), question, 8);
    questionRow->setStretchFactor(question, 0);
    questionRow->addStretch();
    col->addLayout(questionRow);
    auto* message = new TokenLabel(
        QStringLiteral("This removes the \"%1\" label. Your timeline and files won\u2019t be "
                       "affected.")
            .arg(m_tag.name),
        Palette::textSecondary, Typography::body);
    message->setObjectName(QStringLiteral("confirmMessage"));
    message->setWordWrap(true);
    col->addWidget(message);
    col->addSpacing(4);
    auto* remove = new StyledButton(ButtonStyle::dangerOutline, QStringLiteral("Remove"));
    remove->setObjectName(QStringLiteral("confirmRemove"));
    connect(remove, &QAbstractButton::clicked, this, &VersionTagPopover::removeTag);
    StyledButton* cancel = addCancelRow(col, {remove});
    cancel->setObjectName(QStringLiteral("cancelRemoval"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { setFace(Face::details); });
    return face;
}

// The comparison is case-sensitive and includes the colon and the space: "Version: v1.0" is
// hidden, while "Version one is out" is shown.
bool VersionTagPopover::showsMessage(const std::optional<QString>& message)
{
    return message && !message->isEmpty() && !message->startsWith(QLatin1String("Version: "));
}

// Both names go in through one arg() call, so a name that itself contains "%2" is not expanded a
// second time. The sentence ends in a space because renameTag() appends the reason for the failed
// removal.
QString VersionTagPopover::keptBothSentence(const QString& newName, const QString& oldName)
{
    return QStringLiteral("\u201c%1\u201d was added, but \u201c%2\u201d couldn\u2019t be removed, so both are kept. ")
        .arg(newName, oldName);
}

QString VersionTagPopover::cleanedName() const { return GitService::slug(m_newName->edit()->text(), 50); }

// Decides whether the Rename button is enabled. A field of spaces, a rename or removal in
// progress, or a name that cleans to the present tag each keep it disabled.
bool VersionTagPopover::canRename() const
{
    return !m_newName->edit()->text().trimmed().isEmpty() && !m_isLoading && cleanedName() != m_tag.name;
}

// Shows the face whose index equals the enum value and hides the others. refresh() comes before
// adjustSize() because it can show or hide the preview row, which changes the height.
void VersionTagPopover::setFace(Face face)
{
    m_face = face;
    for (int i = 0; i < m_faces.size(); ++i)
        m_faces[i]->setVisible(i == static_cast<int>(face));
    refresh();
    adjustSize();
}

void VersionTagPopover::refresh()
{
    const QString cleaned = cleanedName();
    m_previewText->setText(cleaned);
    // The preview is hidden when the typed name cleans to nothing or to the present tag, as there
    // is no new name to show then.
    m_preview->setVisible(!cleaned.isEmpty() && cleaned != m_tag.name);
    m_rename->setEnabled(canRename());
    setButtonBusy(m_rename, m_isLoading, QString());
    // Both faces get the same sentence, since a failed rename is read on the rename face and a
    // failed removal on the details face.
    m_detailsError->setMessage(m_errorMessage);
    m_renameError->setMessage(m_errorMessage);
    if (isVisible())
        adjustSize();
}

// Setting the text emits textChanged only when it differs from the field's old content, but
// setFace() calls refresh() in either case. The focus comes last, once the field's face is chosen.
void VersionTagPopover::beginRenaming()
{
    m_newName->edit()->setText(m_tag.name);
    setFace(Face::rename);
    m_newName->edit()->setFocus();
}

// Clears the error so that a failed rename's sentence doesn't carry over to the details face,
// which shows the same m_errorMessage.
void VersionTagPopover::cancelRenaming()
{
    m_errorMessage.reset();
    setFace(Face::details);
}

void VersionTagPopover::askToRemove() { setFace(Face::confirmRemoval); }

// Starts the rename and keeps the rename face open until it ends. The engine gets the typed text
// without outer spaces, not cleanedName(); the name it made comes back in result.newName.
void VersionTagPopover::renameTag()
{
    const QString name = m_newName->edit()->text().trimmed();
    if (name.isEmpty() || m_isLoading)
        return;
    m_isLoading = true;
    m_errorMessage.reset();
    refresh();
    runGuarded(
        this, renameTask(m_context.folderWatcher, m_tag.name, name, m_project.path),
        [this](GitService::VersionTagRename result) {
            m_isLoading = false;
            // The new tag exists but the old one stayed, so the popup remains open to say so.
            // Renaming "beta" to "v1" gives: Couldn’t rename. “v1” was added, but “beta” couldn’t
            // be removed, so both are kept, followed by the reason.
            if (result.removalFailure) {
                m_errorMessage = renameFailurePrefix + keptBothSentence(result.newName, m_tag.name) +
                    userFacingMessage(*result.removalFailure);
                refresh();
                return;
            }
            finishSuccessfully();
        },
        [this](const QString& sentence) {
            m_errorMessage = renameFailurePrefix + sentence;
            m_isLoading = false;
            refresh();
        });
}

void VersionTagPopover::removeTag()
{
    if (m_isLoading)
        return;
    // The confirmation face has no error line, so the switch to details comes first and a failure
    // can be read there.
    setFace(Face::details);
    // Blocks a second removal, and a rename started from the details face, until a callback resets
    // it.
    m_isLoading = true;
    m_errorMessage.reset();
    refresh();
    runGuarded(
        this, removeTask(m_context.folderWatcher, m_tag.name, m_project.path),
        [this] {
            m_isLoading = false;
            finishSuccessfully();
        },
        [this](const QString& sentence) {
            m_errorMessage = removeFailurePrefix + sentence;
            m_isLoading = false;
            refresh();
        });
}

// Expects m_isLoading to be reset already, so that refresh() doesn't leave the button busy. A
// popup closed by a click outside doesn't pass through here and so ends without dismissed().
void VersionTagPopover::finishSuccessfully()
{
    refresh();
    Q_EMIT dismissed();
    close();
}

void VersionTagPopover::popup(QWidget* anchor)
{
    // Settles width() and height() before the position is computed from them.
    adjustSize();
    QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height() + 4)) : QCursor::pos();
    if (anchor) {
        if (const QScreen* screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            // An anchor 20 high at y 1000 puts the popover at 1024; at 200 high it would reach
            // 1224, past a bottom of 1079, so it moves to 1000 - 200 - 4 = 796.
            if (at.y() + height() > area.bottom())
                at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
            // Keeps the popover between the screen's left and right edges: with 0 and 1919 and a
            // width of 280, x is at most 1639.
            at.setX(qBound(area.left(), at.x(), area.right() - width()));
        }
    }
    move(at);
    show();
}

void VersionTagPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Palette::background.in(this));
    p.setPen(QPen(Palette::border.in(this), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inward centres the 1-pixel pen on the outermost pixels; on whole coordinates
    // antialiasing would spread the line over two of them.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
