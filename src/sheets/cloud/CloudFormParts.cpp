#include "sheets/cloud/CloudFormParts.h"

#include "design/AppContext.h"
#include "design/Icons.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/Project.h"
#include "services/UserFacingMessage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

QWidget* rowWithGap(QLayout* content, int gap)
{
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, gap);
    column->setSpacing(0);
    column->addLayout(content);
    return row;
}

ErrorLine::Look smallErrorLook(FontToken font, int spacing)
{
    return {.symbol = QStringLiteral("exclamationmark.circle"), .symbolSize = 10, .font = font, .spacing = spacing};
}

DetailField::DetailField(const QString& placeholder, AdaptiveColor fill, QWidget* parent)
    : TintedBox(fill, Palette::border, 8, parent), m_edit(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(placeholder);
    m_edit->setFont(Typography::body.font());
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->installEventFilter(this);
    applyColors();
}

QString DetailField::text() const
{
    return m_edit->text();
}

void DetailField::setText(const QString& text)
{
    if (m_edit->text() != text)
        m_edit->setText(text);
}

bool DetailField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        setStroke(event->type() == QEvent::FocusIn ? Palette::accent : Palette::border);
    return TintedBox::eventFilter(watched, event);
}

void DetailField::changeEvent(QEvent* event)
{
    TintedBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void DetailField::applyColors()
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::textPrimary.in(this));
    pal.setColor(QPalette::PlaceholderText, Palette::textTertiary.in(this));
    m_edit->setPalette(pal);
}

ProjectSummary::Source aiSummarySource(const AppContext& context, const Project& project)
{
    ProjectSummary::Source source;
    source.folder = project.path;
    source.name = project.name;
    if (context.folderWatcher) {
        const QList<CommitEntry>& log = context.folderWatcher->commitLog();
        for (qsizetype i = 0; i < log.size() && i < ProjectSummary::messageCount; ++i)
            source.messages << log[i].message;
    }
    if (context.settings) {
        source.provider = context.settings->aiProvider();
        source.apiKey = context.settings->apiKey();
    }
    return source;
}

QCoro::Task<TopicSuggestion> suggestTopicsFor(ProjectSummary::Source source)
{
    TopicSuggestion suggestion;
    try {
        suggestion.topics = co_await ProjectSummary::suggestTopics(source);
    } catch (const std::exception& error) {
        suggestion.failure = userFacingMessage(error);
    }
    co_return suggestion;
}
