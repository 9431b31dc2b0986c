/*
 * Two message cards for the project screen, one for a switched version and one for a failed share.
 * Each lays out a symbol, a wrapping message and its buttons in a row, and keeps the message in
 * its label, from which message() reads it back. Neither hides itself or acts on a click: the
 * buttons leave as signals, and the owner decides what follows and when the card goes.
 */
#include "screens/project/NoticeBanners.h"

#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "design/RoundedBanner.h"
#include "design/SymbolButton.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Makes a label that takes the width its row can give and breaks the text into lines within it.
TokenLabel* wrappingLabel(const QString& text, AdaptiveColor color, const FontToken& font, QWidget* parent)
{
    auto* label = new TokenLabel(text, color, font, parent);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setWordWrap(true); // after the policy: it marks the height as depending on the width
    return label;
}

} // namespace

BranchSwitchBannerView::BranchSwitchBannerView(const QString& message, QWidget* parent)
    : RoundedBanner(Palette::editionSubtle, Palette::editionBorder, QMargins(28, 16, 28, 0), parent)
{
    setObjectName(QStringLiteral("branchSwitchBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(contentMargins());
    row->setSpacing(10);
    row->addWidget(new SymbolView(QStringLiteral("checkmark.shield.fill"), 14, Palette::edition, this), 0,
                   Qt::AlignTop);
    m_message = wrappingLabel(message, Palette::textPrimary, Typography::caption, this);
    m_message->setObjectName(QStringLiteral("branchSwitchMessage"));
    // The stretch of 1 gives the message the row's spare width, which keeps the cross at the right
    // edge however short the text is.
    row->addWidget(m_message, 1, Qt::AlignTop);
    m_dismiss = new SymbolButton(QStringLiteral("xmark"), 9, Palette::textTertiary, this);
    m_dismiss->setObjectName(QStringLiteral("dismissBranchSwitch"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    connect(m_dismiss, &SymbolButton::clicked, this, &BranchSwitchBannerView::dismissClicked);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
}

void BranchSwitchBannerView::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString BranchSwitchBannerView::message() const
{
    return m_message->text();
}

BackupErrorBannerView::BackupErrorBannerView(const QString& message, QWidget* parent)
    : RoundedBanner(Palette::warningSubtle, Palette::warningBorder, QMargins(28, 8, 28, 0), parent)
{
    setObjectName(QStringLiteral("backupErrorBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(contentMargins());
    row->setSpacing(10);
    auto* symbol = new QVBoxLayout;
    // The symbol sits in a layout of its own so that a top margin of 1 can lower it slightly
    // against the title beside it.
    symbol->setContentsMargins(0, 1, 0, 0);
    symbol->addWidget(new SymbolView(QStringLiteral("exclamationmark.icloud.fill"), 14, Palette::warningTextSecondary,
                                     this));
    row->addLayout(symbol);
    row->setAlignment(symbol, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(new TokenLabel(QStringLiteral("Sharing needs attention"), Palette::warningText,
                                   Typography::labelBold, this));
    m_message = wrappingLabel(message, Palette::warningTextSecondary, Typography::caption, this);
    m_message->setObjectName(QStringLiteral("backupErrorMessage"));
    // An empty message hides its label, so the title stands alone without a blank line and the
    // column's spacing of 2 beneath it. setMessage() repeats this test for later texts.
    m_message->setVisible(!message.isEmpty());
    text->addWidget(m_message);
    text->addStretch(1); // a column aligned in the row would get one line's height for a wrapped message
    row->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_fix = new StyledButton(ButtonStyle::secondary, QStringLiteral("Fix this"), this);
    m_fix->setObjectName(QStringLiteral("fixBackup"));
    // The card does not know what the fix is; the owner answers this signal.
    connect(m_fix, &StyledButton::clicked, this, &BackupErrorBannerView::fixClicked);
    buttons->addWidget(m_fix);
    m_dismiss = new SymbolButton(QStringLiteral("xmark"), 10, Palette::warningTextSecondary.opacity(0.7), this);
    m_dismiss->setObjectName(QStringLiteral("dismissBackupError"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setCursor(Qt::PointingHandCursor);
    connect(m_dismiss, &SymbolButton::clicked, this, &BackupErrorBannerView::dismissClicked);
    buttons->addWidget(m_dismiss);
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);
}

void BackupErrorBannerView::setMessage(const QString& message)
{
    m_message->setText(message);
    // Set in both directions, since a card created with an empty message starts with the label
    // hidden and has to show it once a reason arrives.
    m_message->setVisible(!message.isEmpty());
}

QString BackupErrorBannerView::message() const
{
    return m_message->text();
}
