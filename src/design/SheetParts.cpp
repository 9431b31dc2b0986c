/*
 * Builds small widgets for sheets: a closing button, a centred message column, a loading column
 * and an error label. Each function returns the outermost widget it made. The button gets the
 * sheet as its parent; the others are created without one, so the caller has to put them in a
 * layout or give them a parent.
 */
#include "design/SheetParts.h"

#include "design/ProgressSpinner.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "design/StyledButton.h"
#include "design/PlainText.h"
#include "projects/AppSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

StyledButton* doneButton(QDialog* sheet)
{
    auto* button = new StyledButton(ButtonStyle::secondary, QStringLiteral("Done"), sheet);
    button->setObjectName(QStringLiteral("done"));
    // reject() ends the dialog with the Rejected result, the same way out as the Escape key.
    QObject::connect(button, &QAbstractButton::clicked, sheet, &QDialog::reject);
    return button;
}

QWidget* centredState(const QString& symbol, int symbolSize, AdaptiveColor tint, int spacing,
                      const QList<QWidget*>& texts)
{
    auto* state = new QWidget;
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    // This stretch and the one after the texts share the spare height equally, which keeps the
    // content in the middle.
    column->addStretch();
    if (!symbol.isEmpty())
        column->addWidget(new SymbolView(symbol, symbolSize, tint), 0, Qt::AlignHCenter);
    for (QWidget* text : texts) {
        // Labels take the whole width and centre their lines, so a long sentence wraps instead of being cut.
        if (auto* label = qobject_cast<QLabel*>(text)) {
            label->setAlignment(Qt::AlignHCenter);
            label->setWordWrap(true);
            column->addWidget(label);
        } else {
            // The alignment keeps the widget at its own preferred width; without it the layout
            // would stretch it across the column.
            column->addWidget(text, 0, Qt::AlignHCenter);
        }
    }
    column->addStretch();
    return state;
}

QWidget* loadingChangesState(int spinnerSize)
{
    auto* state = new QWidget;
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(new ProgressSpinner(spinnerSize, Palette::textSecondary), 0, Qt::AlignHCenter);
    column->addWidget(new TokenLabel(QStringLiteral("Loading changes..."), Palette::textTertiary, Typography::caption),
                      0, Qt::AlignHCenter);
    column->addStretch();
    return state;
}

QLabel* diffErrorText(AdaptiveColor color)
{
    // Starts empty, so nothing is readable until the caller sets a sentence.
    auto* label = new TokenLabel(QString(), color, Typography::caption);
    label->setObjectName(QStringLiteral("errorText"));
    return label;
}
