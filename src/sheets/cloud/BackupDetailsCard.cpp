/*
 * Binds two text fields to the backup state in both directions and can fill the topics by an AI
 * request. Typing writes the record through m_model->update(); the model's changed signal brings
 * refresh(), which copies the record back into the fields and the Suggest row. The request runs in
 * a static coroutine that knows the model but not the card, so its outcome reaches the fields by
 * way of the record.
 */
#include "sheets/cloud/BackupDetailsCard.h"

#include "design/ErrorLine.h"
#include "design/PlainButton.h"
#include "design/ProgressSpinner.h"
#include "design/SheetFrame.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "projects/AppSettings.h"
#include "services/ProjectSummary.h"
#include "sheets/cloud/CloudFormParts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The group gets no parent here; addLayout() on the card's column takes it over later.
QVBoxLayout* fieldGroup()
{
    auto* group = new QVBoxLayout;
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(4);
    return group;
}

} // namespace

BackupDetailsCard::BackupDetailsCard(const AppContext& context, const Project& project, BackupStateModel* model,
                                     QWidget* parent)
    : QWidget(parent), m_context(context), m_project(project), m_model(model)
{
    setObjectName(QStringLiteral("projectDetailsCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addLayout(
        symbolRow(new SymbolView(QStringLiteral("text.page"), 14, Palette::info),
                  wrappingText(QStringLiteral("Project details"), Palette::textPrimary, Typography::bodySemibold), 8));
    column->addWidget(
        wrappingText(QStringLiteral("These appear on your GitHub page. You can always change them later."),
                     Palette::textTertiary, Typography::caption));

    auto* description = fieldGroup();
    description->addWidget(
        wrappingText(QStringLiteral("Description"), Palette::textSecondary, Typography::captionSemibold));
    m_description = new DetailField(QStringLiteral("Describe your project in a sentence"), Palette::background);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    description->addWidget(m_description);
    description->addWidget(wrappingText(QStringLiteral("Appears below your project name on GitHub."),
                                        Palette::textTertiary, Typography::smallMedium));
    column->addLayout(description);

    auto* topics = fieldGroup();
    auto* labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(0);
    labelRow->addWidget(wrappingText(QStringLiteral("Topics"), Palette::textSecondary, Typography::captionSemibold), 1);
    m_suggestSpinner = new ProgressSpinner(7, 10, Palette::info);
    m_suggestSpinner->setObjectName(QStringLiteral("suggestSpinner"));
    labelRow->addWidget(m_suggestSpinner);
    m_suggest = new PlainButton(QStringLiteral("Suggest"), Typography::caption, Palette::info);
    m_suggest->setObjectName(QStringLiteral("suggestButton"));
    m_suggest->setSymbol(QStringLiteral("sparkles"), 10, 4);
    m_suggest->setTakesFocus(true);
    labelRow->addWidget(m_suggest);
    topics->addLayout(labelRow);
    m_topics = new DetailField(QStringLiteral("swift, linux, developer-tools"), Palette::background);
    m_topics->setObjectName(QStringLiteral("topicsField"));
    topics->addWidget(m_topics);
    topics->addWidget(wrappingText(QStringLiteral("Keywords that help people discover your project on GitHub."),
                                   Palette::textTertiary, Typography::smallMedium));
    m_topicsError = new ErrorLine(smallErrorLook(Typography::smallMedium, 4));
    m_topicsError->setObjectName(QStringLiteral("topicsError"));
    topics->addWidget(m_topicsError);
    column->addLayout(topics);

    // After a keystroke the record holds the field's own text, so a refresh() that follows hands
    // back the same string.
    connect(m_description->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_model)
            m_model->update([&](BackupState& s) { s.firstBackupDescription = text; });
    });
    connect(m_topics->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_model)
            m_model->update([&](BackupState& s) { s.firstBackupTopics = text; });
    });
    connect(m_suggest, &QAbstractButton::clicked, this, &BackupDetailsCard::suggestTopics);
    if (m_model)
        connect(m_model, &BackupStateModel::changed, this, &BackupDetailsCard::refresh);
    // Lets the Suggest button appear or go while the card is open, when the saved key changes.
    if (context.settings)
        connect(context.settings, &AppSettings::apiKeyChanged, this, &BackupDetailsCard::refresh);
    // Runs last, as it writes to the widgets made above; it gives the fields the texts already in
    // the record.
    refresh();
}

void BackupDetailsCard::suggestTopics()
{
    // One request runs at a time. QCoro starts a task at once, so isSuggestingTopics is set before
    // this method returns and a second call stops here.
    if (!m_model || m_model->state().isSuggestingTopics)
        return;
    suggestTopicsTask(m_context, m_project, m_model);
}

// Takes copies and a QPointer because the card may be deleted during the request, and references
// to its fields would then dangle.
QCoro::Task<> BackupDetailsCard::suggestTopicsTask(AppContext context, Project project, QPointer<BackupStateModel> model)
{
    if (!model)
        co_return;
    const ProjectSummary::Source source = aiSummarySource(context, project);
    model->update([](BackupState& s) {
        s.isSuggestingTopics = true;
        s.topicsError.reset();
    });
    const TopicSuggestion suggestion = co_await suggestTopicsFor(source);
    // The model may have gone during the wait, so the pointer is tested again before the result is
    // written.
    if (!model)
        co_return;
    // The topics are merged into the text as it is now, not as it was when the request began, so
    // words typed meanwhile are taken into account. A failure leaves the text alone and fills
    // topicsError instead.
    model->update([&](BackupState& s) {
        s.isSuggestingTopics = false;
        if (suggestion.failure)
            s.topicsError = suggestion.failure;
        else
            s.firstBackupTopics = ProjectSummary::withSuggestedTopics(s.firstBackupTopics, suggestion.topics);
    });
}

void BackupDetailsCard::refresh()
{
    if (!m_model)
        return;
    const BackupState& s = m_model->state();
    m_description->setText(s.firstBackupDescription);
    m_topics->setText(s.firstBackupTopics);
    // Both the button and the spinner need a saved key. During a request the button stays visible
    // but disabled, and the spinner takes the place of its symbol.
    const bool offersSuggestion = m_context.settings && m_context.settings->hasAPIKey();
    m_suggest->setVisible(offersSuggestion);
    m_suggest->setEnabled(!s.isSuggestingTopics);
    m_suggest->setSymbol(s.isSuggestingTopics ? QString() : QStringLiteral("sparkles"), 10, 4);
    m_suggestSpinner->setVisible(offersSuggestion && s.isSuggestingTopics);
    m_topicsError->setText(s.topicsError.value_or(QString()));
    m_topicsError->setVisible(s.topicsError.has_value());
}
