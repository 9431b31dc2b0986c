/*
 * Runs a sheet that tags one commit: a form face takes a name and an optional note, and a success
 * face replaces it once the tag exists. refresh() is the one place that turns the typed name and
 * the state flags into what the form shows, so code that changes a flag calls it afterwards.
 * markVersion() starts a coroutine under runGuarded(); its first callback leads to showSuccess(),
 * its second puts a sentence on the form for another try. Both faces must be built before the
 * first refresh(), which writes to widgets of each.
 */
#include "sheets/branches/MarkVersionSheet.h"

#include "design/ChipButton.h"
#include "design/Divider.h"
#include "design/ErrorLine.h"
#include "design/GitTooltip.h"
#include "design/GuardedTask.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "git/GitSlug.h"
#include "git/GitSuggestions.h"
#include "git/GitVersionTags.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace BranchSheet;

// Ends in a space because the failure sentence is appended to it directly.
const QString MarkVersionSheet::failurePrefix = QStringLiteral("Couldn\u2019t mark that version. ");

namespace {

// Creates the tag; after a success the watcher reloads in a task of its own. Runs to its end without the sheet.
QCoro::Task<> markTask(QPointer<FolderWatcher> watcher, QString name, QString message, QString commit,
                       QString folder)
{
    // The arguments are held by value since the sheet they came from may be gone before git
    // finishes. When this throws, the reload below is skipped and the caller gets the exception.
    co_await GitService::createVersionTag(name, message, commit, folder);
    if (watcher)
        watcher->refreshAll();
}

} // namespace

// The context is kept by reference and must outlive the sheet, while the project, the commit and
// the callback are the sheet's own.
MarkVersionSheet::MarkVersionSheet(AppContext& context, Project project, CommitEntry entry,
                                   OfferEdition onOfferEdition, QWidget* parent)
    : SheetFrame(QSize(460, 400), parent),
      m_context(context),
      m_project(std::move(project)),
      m_entry(std::move(entry)),
      m_onOfferEdition(std::move(onOfferEdition))
{
    // The opener decides whether the sheet is deleted when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("markVersionSheet"));
    auto* subtitle = new TokenLabel(QStringLiteral("Give this snapshot a name so you can find it easily later."),
                                    Palette::textTertiary, Typography::body);
    m_subtitle = subtitle;
    addHeader(QStringLiteral("flag.fill"), Palette::version, Term::markVersion, context.settings, subtitle);
    m_faces = new QStackedLayout;
    m_faces->addWidget(buildForm());
    QWidget* success = buildSuccess();
    // Only the face shown asks for room: the form keeps the sheet at its 400 points.
    success->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The order fixes the indexes showSuccess() uses: 0 is the form, 1 the success face.
    m_faces->addWidget(success);
    column()->addLayout(m_faces, 1);

    // The suggestion, once, from the tags the watcher last loaded.
    m_suggested = GitService::suggestedNextVersion(context.folderWatcher ? context.folderWatcher->tags()
                                                                         : QList<VersionTag>{});
    // A non-empty suggestion emits textChanged and so runs refresh(), which also writes to the
    // offer button of the success face. Set before buildSuccess(), it would reach a null
    // m_offerButton.
    m_name->edit()->setText(m_suggested);
    // Still needed for an empty suggestion: the text does not change then, so no signal comes.
    refresh();
}

QWidget* MarkVersionSheet::buildForm()
{
    auto* form = new QWidget;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(snapshotRow(QStringLiteral("clock"), QString(), m_entry));
    col->addSpacing(16);

    col->addWidget(new TokenLabel(QStringLiteral("Version name"), Palette::textSecondary, Typography::captionSemibold));
    col->addSpacing(6);
    m_name = new LineField(QStringLiteral("e.g. v1.0, Launch Ready, Before Redesign"));
    m_name->edit()->setObjectName(QStringLiteral("versionName"));
    m_name->edit()->setAccessibleName(QStringLiteral("Version name"));
    col->addWidget(m_name);
    col->addSpacing(8);

    auto* suggestionRow = new QHBoxLayout;
    suggestionRow->setSpacing(8);
    m_preview = new QWidget;
    m_preview->setObjectName(QStringLiteral("tagPreview"));
    m_previewText = new TokenLabel(QString(), Palette::version, Typography::codeSmall);
    m_previewText->setObjectName(QStringLiteral("tagPreviewText"));
    m_preview->setLayout(symbolRow(new SymbolView(QStringLiteral("tag"), 11, Palette::textTertiary), m_previewText, 6));
    suggestionRow->addWidget(m_preview);
    suggestionRow->addStretch(1);
    m_useSuggestion = new ChipButton(QStringLiteral("arrow.counterclockwise"), 9, QString(), Typography::caption);
    m_useSuggestion->setLook({.fill = Palette::versionSubtle, .symbol = Palette::version, .text = Palette::version});
    m_useSuggestion->setShape(8, 0, 7);
    // 8 points round the label, less the point the chip keeps after its text.
    m_useSuggestion->setPlacement(0, 4, {8, 4, 7, 4});
    m_useSuggestion->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_useSuggestion->setObjectName(QStringLiteral("useSuggestion"));
    m_useSuggestion->setToolTip(QStringLiteral("Use the suggested next version number"));
    connect(m_useSuggestion, &QAbstractButton::clicked, this, &MarkVersionSheet::useSuggestion);
    suggestionRow->addWidget(m_useSuggestion);
    auto* suggestionBox = new QWidget;
    // Keeps room for the row when neither the preview nor the chip shows, as with an empty name
    // and no suggestion, so the fields below do not close the gap.
    suggestionBox->setMinimumHeight(20);
    suggestionRow->setContentsMargins(0, 0, 0, 0);
    suggestionBox->setLayout(suggestionRow);
    col->addWidget(suggestionBox);
    col->addSpacing(12);

    col->addWidget(new TokenLabel(QStringLiteral("What\u2019s in this version? (optional)"), Palette::textSecondary,
                                  Typography::captionSemibold));
    col->addSpacing(6);
    m_note = new NoteField(QStringLiteral("e.g. Homepage redesign complete, ready for launch"), 60, 8);
    m_note->editor()->setObjectName(QStringLiteral("versionNote"));
    m_note->editor()->setAccessibleName(QStringLiteral("What\u2019s in this version?"));
    col->addWidget(m_note);

    m_error = new ErrorLine;
    m_error->setObjectName(QStringLiteral("error"));
    // Apart from the note above and the buttons below by the same room.
    m_error->setContentsMargins(0, 12, 0, 12);
    m_error->hide();
    col->addWidget(m_error);
    col->addStretch(1);

    m_mark = addButtonRow(ButtonStyle::primary, QStringLiteral("flag.fill"), QStringLiteral("Mark version"), col);
    m_mark->setObjectName(QStringLiteral("mark"));
    GitTooltip::attach(m_mark, QStringLiteral("git tag -a <name>"),
                       QStringLiteral("Create an annotated tag on this commit"), m_context.hints, m_context.settings);
    connect(m_mark, &QAbstractButton::clicked, this, &MarkVersionSheet::markVersion);

    // textChanged also fires for setText(), so a suggestion filled in by code updates the preview
    // and the button like typing does.
    connect(m_name->edit(), &QLineEdit::textChanged, this, &MarkVersionSheet::refresh);
    return form;
}

QWidget* MarkVersionSheet::buildSuccess()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("success"));
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    BranchSheet::addSuccessTop(col, QStringLiteral("flag.fill"), Palette::version, QStringLiteral("Version marked!"));
    m_capsuleText = new TokenLabel(QString(), Palette::version, Typography::codeSmall);
    m_capsuleText->setObjectName(QStringLiteral("capsule"));
    auto* capsule = pill(Palette::versionSubtle, new SymbolView(QStringLiteral("tag"), 12, Palette::version),
                         {m_capsuleText});
    col->addWidget(capsule, 0, Qt::AlignHCenter);

    m_successNote = new TokenLabel(QString(), Palette::textTertiary, Typography::caption);
    m_successNote->setObjectName(QStringLiteral("successNote"));
    m_successNote->setAlignment(Qt::AlignHCenter);
    m_successNote->setWordWrap(true);
    // Two lines at most: with a line spacing of 14, say, the label stops at 28 and the rest of a
    // longer note is cut off.
    m_successNote->setMaximumHeight(QFontMetrics(Typography::caption.font()).lineSpacing() * 2);
    col->addWidget(m_successNote);

    m_offer = new QWidget;
    m_offer->setObjectName(QStringLiteral("editionOffer"));
    auto* offer = new QVBoxLayout(m_offer);
    offer->setContentsMargins(0, 12, 0, 0);
    offer->setSpacing(10);
    offer->addWidget(new Divider(Palette::border, 20));
    auto* question = new TokenLabel(QStringLiteral("Want to start a new Edition from here?"), Palette::textPrimary,
                                    Typography::captionSemibold);
    question->setAlignment(Qt::AlignHCenter);
    auto* explain = new TokenLabel(
        QStringLiteral("An Edition is a parallel version of your project \u2014 like the 1st and 2nd Edition of a "
                       "book. You can keep this one stable and patch bugs here while you build the next."),
        Palette::textTertiary, Typography::caption);
    explain->setAlignment(Qt::AlignHCenter);
    explain->setWordWrap(true);
    explain->setContentsMargins(8, 0, 8, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(question);
    texts->addWidget(explain);
    offer->addLayout(texts);
    m_offerButton = new StyledButton(ButtonStyle::smallSecondary, QString());
    m_offerButton->setObjectName(QStringLiteral("offerEdition"));
    m_offerButton->setSymbol(QStringLiteral("book.closed.fill"));
    connect(m_offerButton, &QAbstractButton::clicked, this, &MarkVersionSheet::offerEdition);
    offer->addWidget(m_offerButton, 0, Qt::AlignHCenter);
    col->addWidget(m_offer);
    m_done = BranchSheet::addDoneRow(col, this);

    // The offer button's wording follows the naming style, so a change must rerun refresh() even
    // while the success face is up.
    connect(m_context.settings, &AppSettings::namingStyleChanged, this, &MarkVersionSheet::refresh);
    return view;
}

QString MarkVersionSheet::versionName() const { return m_name->edit()->text(); }

QString MarkVersionSheet::tagPreview() const { return GitService::slug(versionName(), 50); }

// The comparison is exact. With "v1.1" suggested, "v1.1" hides the chip, while "v1.1 " with a
// trailing space or an emptied field brings it back.
bool MarkVersionSheet::showsSuggestion() const { return !m_suggested.isEmpty() && versionName() != m_suggested; }

bool MarkVersionSheet::offersEdition() const
{
    // Needs somebody to hand the snapshot to and a watcher to count with. None or one known
    // Edition allows the offer; a second ends it.
    return m_onOfferEdition && m_context.folderWatcher && m_context.folderWatcher->editions().size() < 2;
}

QString MarkVersionSheet::tagMessage(const QString& name, const QString& note)
{
    // A blank note with the name " v1.0 " gives "Version: v1.0"; a note of " Ready " gives
    // "Ready", and the name is not used.
    const QString trimmedNote = note.trimmed();
    return trimmedNote.isEmpty() ? QStringLiteral("Version: ") + name.trimmed() : trimmedNote;
}

void MarkVersionSheet::refresh()
{
    const QString preview = tagPreview();
    m_previewText->setText(preview);
    m_preview->setVisible(!preview.isEmpty());
    m_useSuggestion->setText(QStringLiteral("Use ") + m_suggested);
    m_useSuggestion->setAccessibleName(m_useSuggestion->text());
    m_useSuggestion->setVisible(showsSuggestion());
    m_useSuggestion->updateGeometry();
    m_mark->setEnabled(!versionName().trimmed().isEmpty() && !m_isLoading);
    setButtonBusy(m_mark, m_isLoading, QStringLiteral("flag.fill"));
    m_error->setMessage(m_errorMessage);
    // A naming-style change can get here after the success, when the fixed size set by
    // showSuccess() has to stay.
    if (!m_isSuccess)
        fitHeight(400);
    m_offerButton->setTermText(Term::startEdition, m_context.settings->namingStyle());
    m_offerButton->updateGeometry();
}

// The change of text runs refresh(), which then finds name and suggestion equal and hides the
// chip.
void MarkVersionSheet::useSuggestion() { m_name->edit()->setText(m_suggested); }

void MarkVersionSheet::markVersion()
{
    const QString name = versionName().trimmed();
    // The button is disabled in both cases, but this method is public; the flag keeps a second
    // call from starting another tag while one is being made.
    if (name.isEmpty() || m_isLoading)
        return;
    m_isLoading = true;
    m_errorMessage.reset();
    refresh();
    runGuarded(
        this,
        markTask(m_context.folderWatcher, name, tagMessage(name, m_note->text()), m_entry.fullHash,
                 m_project.path),
        [this] {
            // Cleared first, because showSuccess() calls refresh(), which would otherwise leave
            // the button busy.
            m_isLoading = false;
            showSuccess();
        },
        [this](const QString& sentence) {
            m_errorMessage = failurePrefix + sentence;
            m_isLoading = false;
            refresh();
        });
}

void MarkVersionSheet::showSuccess()
{
    // Set before refresh(), which would otherwise fit the sheet to the form once more.
    m_isSuccess = true;
    refresh();
    m_capsuleText->setText(tagPreview());
    const QString note = m_note->text().trimmed();
    m_successNote->setText(note);
    m_successNote->setVisible(!note.isEmpty());
    m_offer->setVisible(offersEdition());
    m_subtitle->hide();
    // QStackedLayout sizes itself by all its pages, hidden ones included, except along a direction
    // set to Ignored. The two policies swap here so that the success face asks for height and the
    // form no longer does.
    m_faces->widget(0)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_faces->widget(1)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFixedSize(460, 460);
    m_faces->setCurrentIndex(1);
    setDefaultButton(m_done);
    setEscapeCancels(false);
}

void MarkVersionSheet::offerEdition()
{
    // Copies, because the opener may delete the sheet once it closes. The timer's lambda holds
    // these and not the sheet, so it works after the sheet is gone.
    const OfferEdition handOn = m_onOfferEdition;
    const CommitEntry entry = m_entry;
    accept();
    // Calling an empty std::function throws, so without a callback the sheet just closes.
    if (handOn)
        QTimer::singleShot(offerDelayMs, [handOn, entry] { handOn(entry); });
}
