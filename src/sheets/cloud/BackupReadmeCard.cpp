/*
 * Shows one of four faces of the description card (the offer, the writing row, the failure or the
 * editor), chosen by refresh() from the shared BackupState. Buttons and typing change the model or
 * start a BackupReadme task, and the model's changed signal leads back to refresh(). The text
 * lives in the model and the editor is a view of it, so refresh() has to leave the editor alone
 * when both already agree. Only m_isSaving is kept in the card itself; it covers the time a save
 * is suspended.
 */
#include "sheets/cloud/BackupReadmeCard.h"

#include "design/StyledButton.h"
#include "design/NoteField.h"
#include "design/PlainButton.h"
#include "design/SheetFrame.h"
#include "design/TermText.h"
#include "projects/AppSettings.h"
#include "sheets/cloud/BackupReadme.h"
#include "sheets/cloud/CloudFormParts.h"
#include "design/SymbolView.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// Builds all four faces at once and lets the closing refresh() pick the visible one.
// buildEditing() and buildProgressRows() must run before the connections, since they create
// m_editor, m_regenerate and m_save.
BackupReadmeCard::BackupReadmeCard(const AppContext& context, const Project& project, BackupStateModel* model,
                                   QWidget* parent)
    : QWidget(parent), m_context(context), m_project(project), m_model(model)
{
    setObjectName(QStringLiteral("readmeCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* title = new TermText(Term::addProjectDescription, context.settings);
    title->setFont(Typography::bodySemibold.font());
    title->setTextColor(Palette::textPrimary);
    column->addLayout(symbolRow(new SymbolView(QStringLiteral("doc.text"), 14, Palette::info), title, 8));
    auto* sentence = wrappingText(QStringLiteral("When people visit your project on ") + BackupReadme::hostWord(project)
                                      + QString::fromUtf16(u", this is the first thing they’ll see."),
                                  Palette::textTertiary, Typography::caption);
    sentence->setObjectName(QStringLiteral("readmeSentence"));
    column->addWidget(sentence);

    buildEditing(column);
    buildProgressRows(column);

    // The offer.
    m_offerRow = new QWidget;
    auto* offer = new QHBoxLayout(m_offerRow);
    offer->setContentsMargins(0, 0, 0, 0);
    offer->setSpacing(12);
    auto* generateButton = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Generate with AI"));
    generateButton->setObjectName(QStringLiteral("generateButton"));
    generateButton->setSymbol(QStringLiteral("sparkles"));
    offer->addWidget(generateButton);
    auto* skipButton = new PlainButton(QStringLiteral("Skip for now"), Typography::caption, Palette::textTertiary);
    skipButton->setObjectName(QStringLiteral("skipButton"));
    skipButton->setTakesFocus(true);
    offer->addWidget(skipButton);
    offer->addStretch(1);
    column->addWidget(m_offerRow);

    connect(generateButton, &QAbstractButton::clicked, this, &BackupReadmeCard::generate);
    connect(m_regenerate, &QAbstractButton::clicked, this, &BackupReadmeCard::generate);
    connect(m_save, &QAbstractButton::clicked, this, &BackupReadmeCard::save);
    connect(skipButton, &QAbstractButton::clicked, this, &BackupReadmeCard::skip);
    // QPlainTextEdit emits textChanged for setPlainText() as well as for typing, so text that
    // refresh() puts in comes back to the model here. The comparison in refresh() ends that round
    // trip.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (m_model)
            m_model->update([&](BackupState& s) { s.readmeContent = text; });
    });
    if (m_model)
        connect(m_model, &BackupStateModel::changed, this, &BackupReadmeCard::refresh);
    refresh();
}

// Editing: the text, then "Re-generate" and "Save", then the last failure.
void BackupReadmeCard::buildEditing(QVBoxLayout* column)
{
    m_editorState = new QWidget;
    auto* editing = new QVBoxLayout(m_editorState);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->setSpacing(10);
    auto* editorBox = new NoteField(QString(), 120, 8);
    editorBox->setTextFont(Typography::codeSmall);
    m_editor = editorBox->editor();
    m_editor->setObjectName(QStringLiteral("readmeEditor"));
    m_editor->setAccessibleName(QStringLiteral("Project description"));
    editing->addWidget(editorBox);
    auto* actions = new QHBoxLayout;
    m_regenerate = new PlainButton(QStringLiteral("Re-generate"), Typography::caption, Palette::info);
    m_regenerate->setObjectName(QStringLiteral("regenerateButton"));
    m_regenerate->setSymbol(QStringLiteral("arrow.trianglehead.2.clockwise"), 10, 4);
    m_regenerate->setTakesFocus(true);
    actions->addWidget(m_regenerate);
    actions->addStretch(1);
    m_save = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("saveReadmeButton"));
    actions->addWidget(m_save);
    editing->addLayout(actions);
    m_editorError = new ErrorLine(smallErrorLook(Typography::caption, 4));
    m_editorError->setObjectName(QStringLiteral("readmeEditorError"));
    editing->addWidget(m_editorError);
    column->addWidget(m_editorState);
}

// The writing row and a failure before anything was written.
void BackupReadmeCard::buildProgressRows(QVBoxLayout* column)
{
    // Writing.
    m_generatingRow = new QWidget;
    m_generatingRow->setObjectName(QStringLiteral("generatingRow"));
    auto* generating = new QHBoxLayout(m_generatingRow);
    generating->setContentsMargins(0, 4, 0, 4);
    generating->setSpacing(6);
    generating->addWidget(new ProgressSpinner(8, 14, Palette::info));
    generating->addWidget(
        wrappingText(QStringLiteral("Generating project description..."), Palette::info, Typography::caption), 1);
    column->addWidget(m_generatingRow);

    // Failed before anything was written.
    m_errorRow = new QWidget;
    auto* failed = new QHBoxLayout(m_errorRow);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(6);
    m_error = new ErrorLine(smallErrorLook(Typography::caption, 4));
    m_error->setObjectName(QStringLiteral("readmeError"));
    failed->addWidget(m_error, 1);
    auto* tryAgain = new PlainButton(QStringLiteral("Try again"), Typography::captionSemibold, Palette::info);
    tryAgain->setObjectName(QStringLiteral("tryAgainButton"));
    tryAgain->setTakesFocus(true);
    failed->addWidget(tryAgain, 0, Qt::AlignTop);
    connect(tryAgain, &QAbstractButton::clicked, this, &BackupReadmeCard::generate);
    column->addWidget(m_errorRow);
}

// The offer's button, "Re-generate" and "Try again" all end here. A second request would overwrite
// preAIReadme while the first still relies on it, so nothing starts while isGeneratingReadme is
// set.
void BackupReadmeCard::generate()
{
    if (!m_model || m_model->state().isGeneratingReadme)
        return;
    BackupReadme::generate(m_context, m_project, m_model);
}

void BackupReadmeCard::save()
{
    // Text of blanks and line breaks alone trims to empty and is not saved. m_isSaving keeps a
    // second click from starting another save before the first has ended.
    if (!m_model || m_isSaving || m_model->state().readmeContent.trimmed().isEmpty())
        return;
    m_isSaving = true;
    refresh();
    // The card, project and model come in as parameters, not captures: the lambda object is gone
    // after this statement, while parameters are kept in the coroutine's own frame. The card may
    // be deleted during the wait, hence the QPointer test before m_isSaving is reset.
    [](QPointer<BackupReadmeCard> card, Project project, QPointer<BackupStateModel> model) -> QCoro::Task<> {
        co_await BackupReadme::save(project, model);
        if (card) {
            card->m_isSaving = false;
            card->refresh();
        }
    }(this, m_project, m_model);
}

void BackupReadmeCard::skip()
{
    if (m_model)
        m_model->update([](BackupState& s) { s.readmeSkipped = true; });
}

void BackupReadmeCard::refresh()
{
    if (!m_model)
        return;
    const BackupState& s = m_model->state();
    // The faces exclude each other in the order editor, writing, failure, offer. With
    // readmeGenerated set and a re-generation running, editing is true and generating false, so
    // the editor stays in view and only "Re-generate" is disabled.
    const bool editing = s.readmeGenerated;
    const bool generating = !editing && s.isGeneratingReadme;
    const bool failed = !editing && !generating && s.readmeError.has_value();
    m_editorState->setVisible(editing);
    m_generatingRow->setVisible(generating);
    m_errorRow->setVisible(failed);
    m_offerRow->setVisible(!editing && !generating && !failed);

    // Setting the text moves the cursor to the start and clears the undo history, which must not
    // happen on each keystroke that comes back through the model.
    if (m_editor->toPlainText() != s.readmeContent)
        m_editor->setPlainText(s.readmeContent);
    m_regenerate->setEnabled(!s.isGeneratingReadme);
    m_save->setEnabled(!m_isSaving && !s.readmeContent.trimmed().isEmpty());
    m_editorError->setText(s.readmeError.value_or(QString()));
    m_editorError->setVisible(editing && s.readmeError.has_value());
    m_error->setText(s.readmeError.value_or(QString()));
}
