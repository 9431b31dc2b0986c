/*
 * Builds the card for changed files that are not kelved yet and keeps its wording and parts in
 * step with three values: the file count, the count of ignorable files and whether hiding them is
 * offered. The constructor builds the widgets once; afterwards setCounts() stores new values and
 * refresh() turns them, together with the naming style and the seen flag from the settings, into
 * texts, a button size and visibility. The settings' change signals lead to the same refresh().
 * Clicks on the two action buttons leave as signals for the owner to act on, while the nudge's
 * cross is handled here.
 */
#include "screens/project/ChangesBannerView.h"

#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "design/TermText.h"
#include "design/Typography.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "design/RoundedBanner.h"
#include "design/SymbolButton.h"
#include "design/TransitionBox.h"
#include "design/HintState.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The bound is inclusive: with four changed files there is no nudge, with five there is, unless it
// was dismissed before.
constexpr int nudgeFileCount = 5;

// A row of its own that sits `gap` points below the line above it.
QHBoxLayout* lineBelow(QWidget* line, int gap, int spacing)
{
    // The gap is a top margin inside the line, so it belongs to the widget that a TransitionBox
    // shows and hides. The surrounding column has a spacing of 0 and adds none of its own.
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, gap, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

ChangesBannerView::ChangesBannerView(AppSettings* settings, HintState* hints, QWidget* parent)
    : RoundedBanner(Palette::warningSubtle, Palette::warningBorder, QMargins(28, 16, 28, 0), parent),
      m_settings(settings)
{
    setObjectName(QStringLiteral("changesBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(contentMargins());
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14,
                                    Palette::warningTextSecondary, this));
    m_title = new TokenLabel({}, Palette::warningText, Typography::labelBold, this);
    m_title->setObjectName(QStringLiteral("changesTitle"));
    title->addWidget(m_title);
    title->addWidget(new TokenLabel(QStringLiteral("\u00b7"), Palette::warningTextSecondary, Typography::caption, this));
    m_count = new TokenLabel({}, Palette::warningTextSecondary, Typography::caption, this);
    m_count->setObjectName(QStringLiteral("changesCount"));
    title->addWidget(m_count);
    title->addStretch(1);
    text->addLayout(title);

    auto* toolMade = new QWidget;
    auto* toolMadeRow = lineBelow(toolMade, 6, 8);
    m_toolMadeText = new TokenLabel({}, Palette::warningTextSecondary.opacity(0.95), Typography::caption, toolMade);
    m_toolMadeText->setObjectName(QStringLiteral("toolMadeText"));
    toolMadeRow->addWidget(m_toolMadeText);
    auto* hide = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Hide them for me"), toolMade);
    hide->setObjectName(QStringLiteral("hideToolMadeFiles"));
    hide->setSymbol(QStringLiteral("wand.and.stars"));
    hide->setToolTip(QStringLiteral("Hide files your tools made automatically, so only your real changes are left"));
    // The click is passed on as a signal; this view hides no files itself.
    connect(hide, &StyledButton::clicked, this, &ChangesBannerView::tidyUpClicked);
    toolMadeRow->addWidget(hide);
    toolMadeRow->addStretch(1);
    m_toolMade = new TransitionBox(toolMade, &TransitionBox::bannerTransition, this);
    text->addWidget(m_toolMade);

    auto* nudge = new QWidget;
    auto* nudgeRow = lineBelow(nudge, 6, 4);
    const AdaptiveColor nudgeInk = Palette::warningTextSecondary.opacity(0.85);
    nudgeRow->addWidget(new SymbolView(QStringLiteral("lightbulb.fill"), 10, nudgeInk, nudge));
    auto* nudgeText = new TokenLabel(
        QStringLiteral("That\u2019s quite a few changes building up! Kelve them to keep things safe."), nudgeInk,
        Typography::caption, nudge);
    nudgeText->setObjectName(QStringLiteral("nudgeText"));
    nudgeRow->addWidget(nudgeText);
    auto* dismiss = new SymbolButton(QStringLiteral("xmark"), 8, Palette::warningTextSecondary.opacity(0.6), nudge);
    dismiss->setObjectName(QStringLiteral("dismissNudge"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    connect(dismiss, &SymbolButton::clicked, this, &ChangesBannerView::dismissNudge);
    nudgeRow->addWidget(dismiss);
    nudgeRow->addStretch(1);
    m_nudge = new TransitionBox(nudge, &Transitions::banner, this);
    text->addWidget(m_nudge);
    row->addLayout(text, 1);

    // The button gets no text of its own, because the TermText laid out inside it carries the
    // wording. That is why refresh() has to give it an accessible name and a fixed size.
    auto* whatChanged = new StyledButton(ButtonStyle::secondary, QString(), this);
    m_whatChanged = whatChanged;
    whatChanged->setObjectName(QStringLiteral("whatChangedButton"));
    auto* label = new QHBoxLayout(whatChanged);
    label->setContentsMargins(buttonPadding(ButtonStyle::secondary));
    m_whatChangedText = new TermText(Term::whatChanged, settings, whatChanged);
    m_whatChangedText->setTextColor(Palette::textSecondary);
    label->addWidget(m_whatChangedText);
    GitTooltip::attach(whatChanged, QStringLiteral("git diff"), QStringLiteral("See exactly what changed in your files"),
                       hints, settings);
    connect(whatChanged, &StyledButton::clicked, this, &ChangesBannerView::whatChangedClicked);
    row->addWidget(whatChanged, 0, Qt::AlignTop);

    if (settings) {
        connect(settings, &AppSettings::namingStyleChanged, this, &ChangesBannerView::refresh);
        connect(settings, &AppSettings::hasSeenNudgeChanged, this, &ChangesBannerView::refresh);
    }
    // Has to come last: refresh() writes to the labels, boxes and button made above, and those
    // pointers have no initial value in the class.
    refresh();
}

void ChangesBannerView::setCounts(int fileCount, int ignorableCount, bool canTidyUp)
{
    // Unchanged values stop here. A first call with 0, 0 and false does nothing either, as the
    // constructor has already refreshed for those.
    if (fileCount == m_fileCount && ignorableCount == m_ignorableCount && canTidyUp == m_canTidyUp)
        return;
    m_fileCount = fileCount;
    m_ignorableCount = ignorableCount;
    m_canTidyUp = canTidyUp;
    refresh();
}

void ChangesBannerView::refresh()
{
    // The settings pointer may be null from the start or become null when the settings are
    // destroyed; the wording then falls back to the vimbo style.
    const NamingStyle naming = m_settings ? m_settings->namingStyle() : NamingStyle::vimbo;
    m_title->setText(text(Term::youHaveUnsavedChanges, naming));
    m_whatChanged->setAccessibleName(text(Term::whatChanged, naming));
    m_count->setText(filesChangedText(m_fileCount, naming));
    m_toolMadeText->setText(QString::number(m_ignorableCount)
                            + QStringLiteral(" of these look like files your tools made, not your work."));
    // Both conditions count: three ignorable files with canTidyUp false keep the line hidden,
    // since its button would have no offer behind it.
    m_toolMade->setShown(m_ignorableCount > 0 && m_canTidyUp, false);
    // The button is as large as its term and the padding of its style.
    const QMargins padding = buttonPadding(ButtonStyle::secondary);
    // Measured anew on each refresh, since another naming style can bring a longer or shorter
    // term. A hint of 90 by 16 with a padding of 12 at the sides and 6 above and below gives 114
    // by 28.
    m_whatChanged->setFixedSize(m_whatChangedText->sizeHint().grownBy(padding));
    const bool seen = m_settings && m_settings->hasSeenNudge();
    m_nudge->setShown(m_fileCount >= nudgeFileCount && !seen);
}

void ChangesBannerView::dismissNudge()
{
    // Without settings there is nowhere to store the dismissal, so the click changes nothing.
    if (!m_settings)
        return;
    // Under reduce motion the nudge goes at once; otherwise it fades out.
    m_nudge->setShown(false, !Motion::reduceMotion());
    // Saved after the fade has been asked for, because the setting's change signal leads back into
    // refresh(), which also sets the nudge's visibility, without choosing a fade by the motion
    // setting.
    m_settings->setHasSeenNudge(true);
}

QString ChangesBannerView::titleText() const
{
    return m_title->text();
}

QString ChangesBannerView::countText() const
{
    return m_count->text();
}

QString ChangesBannerView::toolMadeText() const
{
    // The label is rewritten on each refresh even while its box is hidden, and may then read "0 of
    // these…", so the box decides whether there is a text to report.
    return m_toolMade->isShown() ? m_toolMadeText->text() : QString();
}

bool ChangesBannerView::isNudgeShown() const
{
    return m_nudge->isShown();
}
