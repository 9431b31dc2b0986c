#include "design/Alert.h"

#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "design/StyledButton.h"
#include "design/NoteField.h"
#include "design/SheetParts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kWidth = 420;
constexpr int kTitleLines = 4;
constexpr int kBodyLines = 12;
// More than the labels can show in their lines at any width: the labels are given no more than this.
constexpr qsizetype kLabelChars = 2000;
constexpr int kLongTextPadding = 10;
// The box shows a longer line as several: its editor lays a line out whole, in a time that grows with the square
// of the line's length, and a line of outside text may be megabytes long.
constexpr qsizetype kShownLineChars = 1000;
// How far back from a line's end a break after a space is looked for.
constexpr qsizetype kBreakReach = 200;

// `text` with each line longer than kShownLineChars broken into lines of at most that length, after a space
// where one is near the end, never inside a character.
QString inShortLines(const QString& text)
{
    QString shown;
    shown.reserve(text.size() + text.size() / (kShownLineChars - kBreakReach) + 1);
    const QStringView all(text);
    qsizetype at = 0;
    while (at < all.size()) {
        qsizetype end = all.indexOf(u'\n', at);
        end = end < 0 ? all.size() : end;
        while (end - at > kShownLineChars) {
            qsizetype cut = at + kShownLineChars;
            const qsizetype space = all.mid(cut - kBreakReach, kBreakReach).lastIndexOf(u' ');
            if (space >= 0)
                cut = cut - kBreakReach + space + 1;
            else if (all[cut - 1].isHighSurrogate())
                --cut;
            shown += all.mid(at, cut - at);
            shown += u'\n';
            at = cut;
        }
        shown += all.mid(at, end - at);
        if (end < all.size())
            shown += u'\n';
        at = end + 1;
    }
    return shown;
}

// True when `label` needs more than `lines` lines at `width`.
bool needsMoreLines(TokenLabel* label, int lines, int width)
{
    label->setMaximumLines(0);
    const int whole = label->heightForWidth(width);
    label->setMaximumLines(lines);
    return whole > label->heightForWidth(width);
}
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
    m_title->setMaximumLines(kTitleLines);
    header->addWidget(m_title, 1);
    column()->addLayout(header);
    column()->addSpacing(8);
    m_body = new TokenLabel(QString(), Palette::textSecondary, Typography::body);
    m_body->setObjectName(QStringLiteral("alertBody"));
    m_body->setWordWrap(true);
    m_body->hide();
    column()->addWidget(m_body);
    const int longTextHeight = QFontMetrics(Typography::body.font()).lineSpacing() * kBodyLines + 2 * kLongTextPadding;
    m_longText = new NoteField(QString(), longTextHeight, kLongTextPadding);
    m_longText->setObjectName(QStringLiteral("alertLongText"));
    m_longText->editor()->setReadOnly(true);
    m_longText->editor()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_longText->editor()->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_longText->editor()->setAccessibleName(QStringLiteral("Full text"));
    m_longText->hide();
    column()->addWidget(m_longText);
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
    m_fullTitle = title;
    m_title->setText(title.left(kLabelChars));
    if (isVisible())
        placeTexts();
}

QString Alert::text() const
{
    return m_fullTitle;
}

void Alert::setInformativeText(const QString& body, bool outside)
{
    m_fullBody = body;
    m_bodyOutside = outside;
    m_body->setMaximumLines(outside ? kBodyLines : 0);
    m_body->setText(outside ? body.left(kLabelChars) : body);
    m_body->setVisible(!body.isEmpty());
    if (isVisible())
        placeTexts();
}

QString Alert::informativeText() const
{
    return m_fullBody;
}

bool Alert::showsLongText() const
{
    return !m_longText->isHidden();
}

// The title in at most its lines; the body in its label when it fits its lines, else the whole text in the
// scrolling box, after the whole title when that was cut.
void Alert::placeTexts()
{
    const QMargins margins = column()->contentsMargins();
    const int width = this->width() - margins.left() - margins.right();
    const int titleWidth = width - (m_symbol->isHidden() ? 0 : m_symbol->sizeHint().width() + 8);
    const bool titleCut = m_fullTitle.size() > kLabelChars
        || needsMoreLines(m_title, kTitleLines, titleWidth);
    const bool bodyLong = m_bodyOutside
        && (m_fullBody.size() > kLabelChars || needsMoreLines(m_body, kBodyLines, width));
    const bool longText = titleCut || bodyLong;
    m_body->setVisible(!m_fullBody.isEmpty() && !longText);
    m_longText->setVisible(longText);
    const QString shown = titleCut ? m_fullTitle + QStringLiteral("\n\n") + m_fullBody : m_fullBody;
    if (longText && shown != m_shownLongText) {
        m_shownLongText = shown;
        m_longText->editor()->setPlainText(inShortLines(shown));
    } else if (!longText) {
        m_shownLongText.clear();
        m_longText->editor()->clear();
    }
    fitHeight(0);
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
    placeTexts();
    SheetFrame::showEvent(event);
    // The keyboard starts on the answer, as it does when the window opens; the box of a long text is reached with Tab.
    if (m_longText->isVisibleTo(this) && !m_buttons.isEmpty())
        (defaultButton() ? defaultButton() : m_buttons.constLast())->setFocus(Qt::ActiveWindowFocusReason);
}
