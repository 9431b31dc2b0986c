/*
 * Builds a card's heading, sentence and button once in the constructor. It neither reads the
 * backup state nor listens to it; the only traffic is one write on a click, followed by a signal
 * to the outside.
 */
#include "sheets/cloud/BackupBitbucketLink.h"

#include "design/StyledButton.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

BackupBitbucketLink::BackupBitbucketLink(const AppContext&, const Project& project, BackupStateModel* model,
                                         QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("bitbucketLinkCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(symbolRow(new SymbolView(QStringLiteral("link.badge.plus"), 14, Palette::accent),
                                wrappingText(QStringLiteral("Or connect to an existing Bitbucket repo"),
                                             Palette::textPrimary, Typography::bodySemibold),
                                8));
    // The project name is copied into the text here, so a later change of name doesn't reach this
    // label.
    auto* sentence = wrappingText(QString::fromUtf16(u"Already have a repo waiting on Bitbucket? Skip the GitHub setup "
                                                     u"above and back “")
                                      + project.name + QString::fromUtf16(u"” up there instead."),
                                  Palette::textTertiary, Typography::caption);
    sentence->setObjectName(QStringLiteral("bitbucketSentence"));
    column->addWidget(sentence);
    auto* button = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Connect a Bitbucket repo"));
    button->setObjectName(QStringLiteral("connectBitbucketButton"));
    button->setSymbol(QStringLiteral("arrow.up.right.circle.fill"));
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);
    connect(button, &QAbstractButton::clicked, this, [this] {
        // m_model is a QPointer, so it is null once the model has been destroyed; the signal goes
        // out even then. The flag is written first, so a slot on connectRequested() already finds
        // it set.
        if (m_model)
            m_model->update([](BackupState& s) { s.showConnectBitbucketRepo = true; });
        Q_EMIT connectRequested();
    });
}
