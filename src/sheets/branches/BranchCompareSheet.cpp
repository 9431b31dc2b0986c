/*
 * Works out which two commits bound an idea's changes and shows the diff between them in a sheet.
 * The constructor takes the idea's name and badge from the commit entry and lays out the header,
 * the idea strip and a body with loading, error, diff and empty states. loadChanges then starts
 * the compare coroutine, whose Comparison reaches the body as lines or as an error sentence.
 * compare tries the most exact pair of commits first and falls back step by step, so the order of
 * its checks matters.
 */
#include "sheets/branches/BranchCompareSheet.h"

#include "design/StyledButton.h"
#include "design/DiffContentView.h"
#include "design/GuardedTask.h"
#include "git/GitCompare.h"
#include "git/GitDiff.h"
#include "git/GitError.h"
#include "git/GitIdeas.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "design/DiffBody.h"
#include "design/DiffSheet.h"
#include "design/SheetParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// When error is set, lines is empty. Empty lines without an error is a valid result: the two ends
// hold the same content.
struct Comparison {
    QList<DiffLine> lines;
    std::optional<QString> error;
};

// The parameters are taken by value because the coroutine reads them after suspending, when a
// reference into the caller could have gone.
QCoro::Task<Comparison> compare(CommitEntry entry, QString ideaName, QString folder)
{
    const CommitType type = entry.commitType();
    // The second parent is what marks the entry as a real merge. A kept entry with a single parent
    // falls through to the branch lookup below.
    if (type.kind == CommitType::Kind::IdeaKept && entry.parentHashes.size() >= 2) {
        // The merge that kept the idea against the main line just before it.
        co_return Comparison{co_await GitService::diff(entry.parentHashes.first(), entry.fullHash, folder), {}};
    }
    // The idea's own branch, named as starting the idea names it, from where it left the main line; the checked-out
    // branch plays no part.
    const QString branch = GitService::ideaBranchName(ideaName);
    // The optional tells "the branch could not be compared" from "the branch changed nothing": an
    // empty list still ends the search at the check below. The fallback sits after the try block
    // because C++ allows no co_await inside a catch handler.
    std::optional<QList<DiffLine>> fromFork;
    try {
        const QString fork = co_await GitService::forkPoint(branch, folder);
        fromFork = GitService::parseDiff(co_await GitService::diffBetween(fork, branch, folder));
    } catch (...) {
        // Not found by name: compared from the entry's parent below.
    }
    if (fromFork)
        co_return Comparison{std::move(*fromFork), {}};
    // Both ways out of this block return, so a started idea never reaches the comparison with HEAD
    // at the end, which could show work from outside the idea.
    if (type.kind == CommitType::Kind::IdeaStarted) {
        // The branch is gone: the idea as it was kept, or nothing of it is left to show.
        const std::optional<QString> keptTip = co_await GitService::keptIdeaTip(entry.fullHash, folder);
        if (keptTip && !entry.parentHashes.isEmpty())
            co_return Comparison{co_await GitService::diff(entry.parentHashes.first(), *keptTip, folder), {}};
        co_return Comparison{{}, QString::fromUtf16(u"This idea’s own copy is gone, so its changes can’t be shown.")};
    }
    // A repository's first commit has no parent, so there is nothing to diff from.
    if (entry.parentHashes.isEmpty())
        co_return Comparison{{}, QStringLiteral("Could not determine the starting point for comparison.")};
    // Last resort, for an entry that didn't start an idea and whose branch lookup failed. The
    // range begins before the entry and ends at whatever commit is checked out.
    co_return Comparison{co_await GitService::diff(entry.parentHashes.first(), QStringLiteral("HEAD"), folder), {}};
}

} // namespace

BranchCompareSheet::BranchCompareSheet(const AppContext& context, CommitEntry entry, QString folder, QWidget* parent)
    : DiffSheet({700, 550}, parent), m_context(context), m_entry(std::move(entry)), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("compare"));
    // Read from m_entry, since the parameter was already moved from in the initializer list.
    const CommitType type = m_entry.commitType();
    const bool kept = type.kind == CommitType::Kind::IdeaKept;
    const bool started = type.kind == CommitType::Kind::IdeaStarted;
    // The name is more than a label: loadChanges passes it to compare, which derives the branch
    // name from it.
    m_ideaName = kept || started ? type.name : QStringLiteral("Experiment");
    m_badgeText = kept ? QStringLiteral("Kept") : started ? QStringLiteral("Active") : QString();

    QVBoxLayout* column = this->column();

    auto* subtitle = new TokenLabel(QStringLiteral("Everything that changed during \"") + m_ideaName + u'"',
                                    Palette::textTertiary, Typography::body);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    addHeader(new TokenLabel(QStringLiteral("Compare Changes"), Palette::textPrimary, Typography::title),
              {.symbol = QStringLiteral("arrow.left.arrow.right"), .tint = Palette::idea, .below = {subtitle}});

    auto* strip = new TintedBox(Palette::ideaSubtle, Palette::ideaBorder, 12);
    strip->setObjectName(QStringLiteral("ideaStrip"));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(14, 14, 14, 14);
    stripRow->setSpacing(8);
    stripRow->addWidget(new SymbolView(QStringLiteral("lightbulb.fill"), 14, Palette::idea));
    stripRow->addWidget(new TokenLabel(m_ideaName, Palette::textPrimary, Typography::bodySemibold));
    stripRow->addStretch();
    // Entries that neither started nor kept an idea have an empty badge text, and their strip
    // shows the name alone.
    if (!m_badgeText.isEmpty()) {
        const AdaptiveColor tint = kept ? Palette::success : Palette::idea;
        auto* badge = new TintedBox(kept ? Palette::successSubtle : Palette::ideaSubtle, std::nullopt, 100);
        badge->setObjectName(QStringLiteral("badge"));
        auto* badgeRow = new QHBoxLayout(badge);
        badgeRow->setContentsMargins(8, 4, 8, 4);
        badgeRow->setSpacing(4);
        badgeRow->addWidget(new SymbolView(kept ? QStringLiteral("checkmark.circle.fill")
                                                : QStringLiteral("arrow.triangle.branch"),
                                           10, tint));
        badgeRow->addWidget(new TokenLabel(m_badgeText, tint, Typography::codeSmall));
        stripRow->addWidget(badge);
    }
    column->addWidget(strip);
    column->addSpacing(16);

    // The label is laid out inside the error state and also handed over by itself, so the body can
    // reach it without searching the layout.
    QLabel* errorText = diffErrorText(Palette::textTertiary);
    auto* diff = new DiffContentView;
    addBody(column, new DiffBody(
        loadingChangesState(20),
        centredState(QStringLiteral("exclamationmark.triangle"), 24, Palette::textTertiary.opacity(0.4), 8,
                     {errorText}),
        errorText, diff, diff,
        centredState(QStringLiteral("equal.circle"), 24, Palette::textTertiary.opacity(0.4), 8,
                     {new TokenLabel(QStringLiteral("No differences found"), Palette::textTertiary,
                                     Typography::caption)}),
        this));
}

// Foreseen dead ends arrive as result.error. Exceptions that compare lets through, such as a
// failing diff outside its try block, take the other route, through the last callback.
void BranchCompareSheet::loadChanges()
{
    runGuarded(
        this, compare(m_entry, m_ideaName, m_folder),
        [this](Comparison result) {
            if (result.error)
                body()->showError(*result.error);
            else
                body()->showLines(std::move(result.lines));
        },
        [this](const QString& sentence) { showLoadError(sentence); });
}
