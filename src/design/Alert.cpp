#include "design/Alert.h"

#include "design/Buttons.h"
#include "design/Icons.h"
#include "design/SheetParts.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 420;
}

Alert::Alert(QWidget* parent) : SheetFrame({kWidth, 0}, parent)
{
    setObjectName(QStringLiteral("alert"));
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_symbol = new SymbolView(QString(), 18, Palette::warning);
    m_symbol->hide();
    header->addWidget(m_symbol, 0, Qt::AlignTop);
    m_title = new TokenLabel(QString(), Palette::textPrimary, Typography::headline);
    m_title->setObjectName(QStringLiteral("alertTitle"));
    m_title->setWordWrap(true);
    header->addWidget(m_title, 1);
    column()->addLayout(header);
    column()->addSpacing(8);
    m_body = new TokenLabel(QString(), Palette::textSecondary, Typography::body);
    m_body->setObjectName(QStringLiteral("alertBody"));
    m_body->setWordWrap(true);
    m_body->hide();
    column()->addWidget(m_body);
    column()->addSpacing(20);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(10);
    m_buttonRow->addStretch(1);
    column()->addLayout(m_buttonRow);
}

void Alert::setSymbol(const QString& symbol, AdaptiveColor tint)
{
    m_symbol->setSymbol(symbol);
    m_symbol->setTint(tint);
    m_symbol->setVisible(!symbol.isEmpty());
}

void Alert::setText(const QString& title)
{
    m_title->setText(title);
}

QString Alert::text() const
{
    return m_title->text();
}

void Alert::setInformativeText(const QString& body)
{
    m_body->setText(body);
    m_body->setVisible(!body.isEmpty());
}

QString Alert::informativeText() const
{
    return m_body->text();
}

StyledButton* Alert::addButton(const QString& text, Role role)
{
    auto* button = new StyledButton(ButtonStyle::secondary, text);
    // One order for every alert: the cancelling buttons lead, the answers follow in the order they were added.
    int index = m_buttonRow->count();
    if (role == Role::reject)
        index = 1 + int(std::count(m_roles.cbegin(), m_roles.cend(), Role::reject)); // after the stretch
    m_buttons << button;
    m_roles << role;
    m_buttonRow->insertWidget(index, button);
    connect(button, &QAbstractButton::clicked, this, [this, button, role] {
        m_clicked = button;
        Q_EMIT buttonClicked(button);
        if (role == Role::reject)
            reject();
        else
            accept();
    });
    if (role == Role::reject && !escapeButton())
        setEscapeButton(button);
    restyle();
    return button;
}

QList<QAbstractButton*> Alert::buttons() const
{
    return m_buttons;
}

void Alert::setDefaultButton(QAbstractButton* button)
{
    SheetFrame::setDefaultButton(button);
    restyle();
}

void Alert::restyle()
{
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        auto* button = static_cast<StyledButton*>(m_buttons[i]);
        // Cancel is drawn alike everywhere, plain beside the action, even where Return chooses it.
        button->setButtonStyle(m_roles[i] == Role::destructive                        ? ButtonStyle::dangerOutline
                               : button == defaultButton() && m_roles[i] != Role::reject ? ButtonStyle::primary
                                                                                        : ButtonStyle::secondary);
    }
}

void Alert::showEvent(QShowEvent* event)
{
    // Every alert has its symbol: the warning before a destructive answer, the information symbol otherwise.
    if (m_symbol->symbol().isEmpty()) {
        if (m_roles.contains(Role::destructive))
            setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
        else
            setSymbol(QStringLiteral("info.circle.fill"), Palette::info);
    }
    if (!escapeButton() && m_buttons.size() == 1)
        setEscapeButton(m_buttons.first());
    if (!defaultButton()) {
        for (qsizetype i = 0; i < m_buttons.size() && !defaultButton(); ++i) {
            if (m_roles[i] == Role::accept)
                setDefaultButton(m_buttons[i]);
        }
    }
    // Wider than usual only when the buttons need it.
    const QMargins margins = column()->contentsMargins();
    setFixedWidth(std::max(kWidth, m_buttonRow->sizeHint().width() + margins.left() + margins.right()));
    fitHeight(0);
    SheetFrame::showEvent(event);
}
