/*
 * Shows what follows a finished kelve: the header, the saved note, the countdown and the "Done"
 * button. The widgets are built once in the constructor, and every later change sets member state
 * and then calls refresh(), which derives visibility, texts and the Save button from it and emits
 * stateChanged(). showSnapshot() supplies the note and the hash that later edits work on. Editing
 * swaps the viewing widgets for the editor, and a save runs as a guarded task whose result comes
 * back into the same state. The countdown itself is driven from outside through setRemaining().
 */
#include "sheets/snapshot/KelveItCompletion.h"

#include "design/StyledButton.h"
#include "design/GuardedTask.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/NoteField.h"
#include "design/PlainButton.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "sheets/snapshot/FeedbackPrompt.h"
#include "sheets/snapshot/KelveItFlow.h"
#include "sheets/snapshot/KelveItParts.h"
#include "design/MotionValue.h"
#include "design/ProgressSpinner.h"
#include "design/CountdownBar.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The header: the check mark pops in and the title rises 6 points, together, in the screen's own time, so the
// change to "Kelved!" is over as the sheet's change to the completion is.
class KelveItCompletion::Celebration : public QWidget {
public:
    explicit Celebration(QWidget* parent = nullptr) : QWidget(parent)
    {
        m_symbol = new MotionValue(1, [this] { update(); }, this);
        m_title = new MotionValue(1, [this] { update(); }, this);
        setFixedHeight(30);
        setAccessibleName(QStringLiteral("Kelved!"));
    }
    // Hidden look now, shown look with the animations.
    void play()
    {
        // Jumping back to 0 lets the celebration play again. Without it a second call would
        // animate from 1 to 1 and nothing would move.
        m_symbol->jumpTo(0);
        m_title->jumpTo(0);
        m_symbol->animateTo(1, Motion::screen);
        m_title->animateTo(1, Motion::screen);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = m_symbol->value();
        // The symbol grows from half size to full size: a value of 0 gives 0.5, 0.5 gives 0.75 and
        // 1 gives 1.
        const qreal scale = 0.5 + 0.5 * s;
        const QRectF symbolRect(0, (height() - 20) / 2.0, 20, 20);
        p.save();
        // Opacity is clamped to the range the painter accepts, while the scale above follows the
        // raw value, so an animation that runs past 1 may still enlarge the symbol for a moment.
        p.setOpacity(std::clamp(s, 0.0, 1.0));
        // Painter scaling works from the origin, so the origin is moved to the symbol's centre and
        // back. Without this pair the symbol would grow out of the top left corner.
        p.translate(symbolRect.center());
        p.scale(scale, scale);
        p.translate(-symbolRect.center());
        Icons::paint(p, symbolRect, QStringLiteral("checkmark.circle.fill"), Palette::success.in(this));
        // Ends the scaling and the symbol's opacity before the title is drawn with its own.
        p.restore();
        const qreal t = m_title->value();
        p.setOpacity(std::clamp(t, 0.0, 1.0));
        p.setFont(Typography::title.font());
        p.setPen(Palette::textPrimary.in(this));
        // The text starts at 28, which leaves 8 points after the 20-point symbol. Its offset
        // shrinks with the value: 6 points down at 0, 3 at 0.5, none at 1.
        p.drawText(QRectF(28, 6 * (1 - t), width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Kelved!"));
    }

private:
    MotionValue* m_symbol;
    MotionValue* m_title;
};

using KelveItParts::bare;

// Rounds up to whole seconds, so "0s" appears only when nothing is left: 100 and 91 tenths give
// "10s", 90 gives "9s", 1 gives "1s". A negative count is treated as 0.
QString KelveItCompletion::secondsLabel(int tenths)
{
    return QString::number((std::max(tenths, 0) + 9) / 10) + u's';
}

KelveItCompletion::KelveItCompletion(const AppContext& context, const QString& folder, QWidget* parent)
    : QWidget(parent), m_context(context), m_folder(folder)
{
    auto* column = bare<QVBoxLayout>(this);

    m_celebration = new Celebration;
    column->addWidget(m_celebration);
    column->addSpacing(20);

    buildNote(column);

    // The stretch takes the spare height, which keeps the countdown and the buttons at the bottom
    // whichever of the two note parts is visible.
    column->addStretch(1);
    column->addSpacing(12);
    m_bar = new CountdownBar;
    column->addWidget(m_bar);
    column->addSpacing(16);
    column->addWidget(new FeedbackPrompt(m_context.settings));

    m_viewingBar = new QWidget;
    auto* viewingBar = bare<QHBoxLayout>(m_viewingBar);
    m_seconds = new TokenLabel({}, Palette::textTertiary, Typography::codeSmall);
    m_seconds->setObjectName(QStringLiteral("secondsLabel"));
    m_seconds->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewingBar->addWidget(m_seconds);
    viewingBar->addStretch();
    m_doneButton = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    connect(m_doneButton, &QAbstractButton::clicked, this, &KelveItCompletion::doneRequested);
    viewingBar->addWidget(m_doneButton);
    column->addWidget(m_viewingBar);

    // Both button bars live in the column from the start, and refresh() shows exactly one of them.
    m_editingBar = new QWidget;
    m_saveButton = new StyledButton(ButtonStyle::primary, QStringLiteral("Save"));
    m_saveButton->setObjectName(QStringLiteral("saveEdit"));
    connect(m_saveButton, &QAbstractButton::clicked, this, &KelveItCompletion::saveEditedMessage);
    StyledButton* cancel = addCancelRow(bare<QVBoxLayout>(m_editingBar), {m_saveButton});
    cancel->setObjectName(QStringLiteral("cancelEdit"));
    connect(cancel, &QAbstractButton::clicked, this, &KelveItCompletion::cancelEditingMessage);
    m_cancelEditButton = cancel;
    column->addWidget(m_editingBar);
    // Must come last, because refresh() touches widgets from buildNote() and both button bars.
    refresh();
}

// The note as saved with "Edit message", and its editor with the saving row and the failure.
void KelveItCompletion::buildNote(QVBoxLayout* column)
{
    // viewing: the quoted description and the link
    m_viewing = new QWidget;
    auto* viewing = bare<QVBoxLayout>(m_viewing);
    m_quote = wrappingText({}, Palette::textPrimary, Typography::bodySemibold);
    m_quote->setObjectName(QStringLiteral("quotedMessage"));
    viewing->addWidget(m_quote);
    viewing->addSpacing(12);
    auto* edit = new PlainButton(QStringLiteral("Edit message"), Typography::small, Palette::info);
    edit->setObjectName(QStringLiteral("editMessage"));
    edit->setSymbol(QStringLiteral("pencil"), 11, 5);
    connect(edit, &QAbstractButton::clicked, this, &KelveItCompletion::startEditingMessage);
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(edit);
    editRow->addStretch();
    viewing->addLayout(editRow);
    viewing->addSpacing(16);
    m_publishNote = wrappingText({}, Palette::textSecondary, Typography::caption);
    m_publishNote->setObjectName(QStringLiteral("publishWaitsNote"));
    // The space below belongs to the label itself, so it disappears together with the hidden note.
    m_publishNote->setContentsMargins(0, 0, 0, 12);
    m_publishNote->hide();
    viewing->addWidget(m_publishNote);
    column->addWidget(m_viewing);

    // editing: heading, editor, saving row, error
    m_editing = new QWidget;
    auto* editing = bare<QVBoxLayout>(m_editing);
    editing->addWidget(
        wrappingText(QStringLiteral("Edit your message"), Palette::textSecondary, Typography::captionSemibold));
    editing->addSpacing(6);
    m_amendField = new NoteField({}, 72, 10);
    m_amendField->setStroke(Palette::info);
    m_amendField->editor()->setObjectName(QStringLiteral("amendEditor"));
    m_amendField->editor()->setAccessibleName(QStringLiteral("Edit your message"));
    // Takes over what the user types. While m_settingMessage is set the text comes from the code,
    // which has already stored its own state and calls refresh() itself.
    connect(m_amendField->editor(), &QPlainTextEdit::textChanged, this, [this] {
        if (m_settingMessage)
            return;
        m_editedMessage = m_amendField->text();
        refresh();
    });
    editing->addWidget(m_amendField);
    editing->addSpacing(8);
    m_savingRow = new QWidget;
    auto* saving = new QHBoxLayout(m_savingRow);
    saving->setContentsMargins(0, 0, 0, 8);
    saving->setSpacing(6);
    saving->addWidget(new ProgressSpinner(12, Palette::textTertiary));
    saving->addWidget(wrappingText(QStringLiteral("Saving..."), Palette::textTertiary, Typography::small), 1);
    editing->addWidget(m_savingRow);
    // The holder carries the 8 points below the error, so no gap stays behind when there is no
    // failure to show.
    m_amendErrorHolder = new QWidget;
    auto* errorLayout = bare<QVBoxLayout>(m_amendErrorHolder);
    errorLayout->setContentsMargins(0, 0, 0, 8);
    m_amendErrorText = new ErrorLine();
    m_amendErrorText->setObjectName(QStringLiteral("amendError"));
    errorLayout->addWidget(m_amendErrorText);
    editing->addWidget(m_amendErrorHolder);
    column->addWidget(m_editing);
}

// Replaces the note, its hash and the editor's text in one go, with a single refresh() at the end.
// The typed note becomes the one edits are compared with, while the trimmed one is shown.
void KelveItCompletion::showSnapshot(const QString& typedNote, const QString& note, const QString& hash,
                                     bool celebrate)
{
    m_committedNote = typedNote;
    m_editedMessage = note;
    m_snapshotHash = hash;
    m_settingMessage = true;
    m_amendField->setText(note);
    m_settingMessage = false;
    m_celebrationVisible = celebrate;
    if (celebrate)
        m_celebration->play();
    refresh();
}

void KelveItCompletion::showPublishNote(const QString& sentence)
{
    m_publishNote->setText(sentence);
    m_publishNote->setVisible(!sentence.isEmpty());
}

QString KelveItCompletion::publishNote() const
{
    // Asks about visibility relative to this widget, so the answer does not depend on the sheet
    // being on screen. It is empty while the note is edited, because the label's parent is hidden
    // then.
    return m_publishNote->isVisibleTo(this) ? m_publishNote->text() : QString();
}

// `total` is a divisor and must not be 0. With 25 tenths left of 100 the bar stands at 0.75 and
// the label reads "3s".
void KelveItCompletion::setRemaining(int tenths, int total)
{
    m_bar->setDone(1.0 - tenths / qreal(total));
    m_seconds->setText(secondsLabel(tenths));
}

QAbstractButton* KelveItCompletion::defaultButton() const
{
    return m_isEditingMessage ? nullptr : m_doneButton;
}

QAbstractButton* KelveItCompletion::escapeButton() const
{
    return m_isEditingMessage ? m_cancelEditButton : m_doneButton;
}

void KelveItCompletion::setEditedMessage(const QString& text)
{
    // Leaves m_settingMessage unset on purpose of the path: the textChanged handler then stores
    // the text and refreshes, just as for typing.
    m_amendField->setText(text);
}

void KelveItCompletion::startEditingMessage()
{
    m_isEditingMessage = true;
    m_settingMessage = true;
    // Cancelling resets the stored message but not the editor, so an abandoned draft has to be
    // overwritten here.
    m_amendField->setText(m_editedMessage);
    m_settingMessage = false;
    refresh();
    // Comes after refresh(), which makes the editor visible.
    m_amendField->editor()->setFocus();
}

void KelveItCompletion::cancelEditingMessage()
{
    m_editedMessage = m_committedNote;
    m_isEditingMessage = false;
    m_amendError.reset();
    refresh();
}

void KelveItCompletion::saveEditedMessage()
{
    const QString note = m_editedMessage.trimmed();
    // An empty or unchanged note closes the editor without starting an amend.
    if (note.isEmpty() || note == m_committedNote) {
        m_isEditingMessage = false;
        refresh();
        return;
    }
    // One amend at a time: a second one would start from a hash the first is about to replace.
    if (m_isAmending)
        return;
    m_isAmending = true;
    m_amendError.reset();
    refresh();
    // The edit lands even when the sheet closes meanwhile.
    runGuarded(this, KelveIt::amend(KelveIt::AmendJob{m_folder, note, m_snapshotHash, m_context.folderWatcher}),
               [this, note](const KelveIt::AmendResult& result) {
                   m_isAmending = false;
                   if (result.amended) {
                       m_committedNote = note;
                       // Amending makes a new commit, so the next edit has to name the new hash.
                       m_snapshotHash = result.hash;
                       m_isEditingMessage = false;
                   } else {
                       // The fallback to an empty string keeps the optional filled, so the error
                       // line shows even when the result carries no message. The editor stays open
                       // with the draft in it.
                       m_amendError = result.errorMessage.value_or(QString());
                   }
                   refresh();
                   Q_EMIT amendEnded();
               },
               [this](const QString& sentence) {
                   m_isAmending = false;
                   // A failure caught by the guard gets the prefix here, whereas a message from
                   // the result above is shown as it came.
                   m_amendError = KelveIt::amendFailurePrefix + sentence;
                   refresh();
                   Q_EMIT amendEnded();
               });
}

void KelveItCompletion::refresh()
{
    m_quote->setText(u'\u201C' + m_editedMessage + u'\u201D');
    m_viewing->setVisible(!m_isEditingMessage);
    m_editing->setVisible(m_isEditingMessage);
    m_savingRow->setVisible(m_isAmending);
    m_amendErrorHolder->setVisible(m_amendError.has_value());
    m_amendErrorText->setText(m_amendError.value_or(QString()));
    m_viewingBar->setVisible(!m_isEditingMessage);
    m_editingBar->setVisible(m_isEditingMessage);
    // Save needs text, a difference from the saved note and no amend under way.
    m_saveButton->setEnabled(!m_editedMessage.trimmed().isEmpty() && m_editedMessage != m_committedNote
                             && !m_isAmending);
    Q_EMIT stateChanged();
}
