/*
 * Puts one snapshot's diff on a sheet under a header built from its commit record. The constructor
 * makes the header and a body with loading, error, diff and empty states. loadChanges() then
 * fetches the diff and passes either its lines or an error sentence on to that body.
 */
#include "sheets/snapshot/PeekSheet.h"

#include "design/StyledButton.h"
#include "design/DiffContentView.h"
#include "design/GuardedTask.h"
#include "design/TermText.h"
#include "git/GitDiff.h"
#include "design/GitTooltip.h"
#include "design/TokenLabel.h"
#include "design/DiffBody.h"
#include "design/DiffSheet.h"
#include "design/SheetParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// `entry` and `folder` are moved into members first, so the code below must read m_entry and
// m_folder; the parameters are spent by then.
PeekSheet::PeekSheet(const AppContext& context, CommitEntry entry, QString folder, QWidget* parent)
    : DiffSheet({600, 500}, parent), m_context(context), m_entry(std::move(entry)), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("peek"));
    QVBoxLayout* column = this->column();

    m_title = new TermText(Term::peek, m_context.settings);
    m_title->setFont(Typography::title.font());
    m_title->setTextColor(Palette::textPrimary);
    auto* note = new TokenLabel(u'"' + m_entry.message + u'"', Palette::textSecondary, Typography::bodySemibold);
    note->setObjectName(QStringLiteral("note"));
    auto* details = new QWidget;
    auto* detailsRow = new QHBoxLayout(details);
    detailsRow->setContentsMargins(0, 0, 0, 0);
    detailsRow->setSpacing(6);
    m_details << new TokenLabel(dateLabel(m_entry.date), Palette::textTertiary, Typography::caption);
    // A count of zero leaves the date standing alone. With 3, m_details holds the date, "·" and "3
    // files changed", and detailsText() joins them with spaces.
    if (m_entry.filesChanged >= 1) {
        m_details << new TokenLabel(QStringLiteral("·"), Palette::textTertiary, Typography::caption);
        m_details << new TokenLabel(filesChangedText(m_entry.filesChanged), Palette::textTertiary, Typography::caption);
    }
    for (QLabel* label : std::as_const(m_details))
        detailsRow->addWidget(label);
    m_header = addHeader(m_title, {.symbol = QStringLiteral("eye"), .below = {note, details}, .after = 16});
    // An id of abc1234 gives "git diff abc1234~1 abc1234", where ~1 means the first parent.
    GitTooltip::attach(m_header,
                       QStringLiteral("git diff ") + m_entry.id + QStringLiteral("~1 ") + m_entry.id,
                       QStringLiteral("Show what changed in this commit"), m_context.hints, m_context.settings);

    QLabel* errorText = diffErrorText(Palette::danger);
    auto* diff = new DiffContentView;
    // `diff` goes in twice because here the diff view is the whole changes page; WhatChangedSheet
    // passes a wrapper and the view inside it.
    addBody(column, new DiffBody(
        loadingChangesState(16),
        centredState(QStringLiteral("exclamationmark.triangle"), 28, Palette::danger, 12, {errorText}), errorText,
        diff, diff,
        centredState(QStringLiteral("doc.text"), 36, Palette::textTertiary.opacity(0.3), 12,
                     {new TokenLabel(QStringLiteral("No file changes"), Palette::textTertiary, Typography::headline),
                      new TokenLabel(QStringLiteral("This snapshot didn't change any files."),
                                     Palette::textTertiary.opacity(0.7), Typography::caption)}),
        this));
}

// The leading :: is needed: without it the name finds this one-argument member and the call
// doesn't compile. The style is fixed, so the wording doesn't follow the naming setting.
QString PeekSheet::filesChangedText(int count)
{
    return ::filesChangedText(count, NamingStyle::vimbo);
}

QString PeekSheet::detailsText() const
{
    QStringList parts;
    for (QLabel* label : m_details)
        parts << label->text();
    return parts.join(u' ');
}

void PeekSheet::loadChanges()
{
    runGuarded(
        this, GitService::commitDiff(m_entry.fullHash, m_folder),
        [this](QList<DiffLine> lines) { body()->showLines(std::move(lines)); },
        [this](const QString& sentence) { showLoadError(sentence); });
}
