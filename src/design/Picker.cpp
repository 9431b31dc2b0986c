/*
 * Shows the current choice as a button and offers the others in a menu that is rebuilt from the
 * item list each time it opens. A click, Space or an unmodified Return, Enter, Up or Down leads to
 * openMenu, and triggering another item emits chosen. The picker does not adopt that value itself:
 * the shown text and the check mark change only when setCurrent is called. Size hints and painting
 * share the same insets and chevron measures, so they have to change together.
 */
#include "design/Picker.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/KitMenu.h"
#include "design/Palette.h"
#include "design/PlainText.h"
#include "design/RoundedBox.h"
#include "design/Typography.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace {
constexpr int kChevron = 10;
constexpr int kChevronGap = 6;
} // namespace

Picker::Picker(QList<Item> items, int width, QMargins insets, QWidget* parent)
    : QAbstractButton(parent), m_width(width), m_insets(insets), m_items(std::move(items)), m_menu(new KitMenu(this))
{
    m_menu->setObjectName(QStringLiteral("pickerList"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(Typography::body.font());
    if (width > 0)
        setFixedWidth(width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_focusRing = new FocusRing(this);
    // Mouse presses and Space arrive here through the base class's clicked signal; the other
    // opening keys are handled in keyPressEvent.
    connect(this, &QAbstractButton::clicked, this, &Picker::openMenu);
}

void Picker::setItems(QList<Item> items)
{
    m_items = std::move(items);
    // Looks the label up again, since the new list may name the same value differently. A text
    // given earlier as shownText is not kept, so a value absent from the new list shows no text
    // until setCurrent supplies one.
    setCurrent(m_current);
    updateGeometry();
}

void Picker::setCurrent(const QVariant& value, const QString& shownText)
{
    m_current = value;
    QString text = shownText;
    // A matching item's label wins over shownText; if several items hold the value, the last one's
    // label is shown.
    for (const Item& item : m_items) {
        if (item.value == value)
            text = item.label;
    }
    setText(text);
    update();
}

QMenu* Picker::menu()
{
    // Clearing also deletes the actions the menu owns, so action pointers from an earlier call
    // must not be kept.
    m_menu->clear();
    for (const Item& item : m_items) {
        QAction* action = m_menu->addAction(plainMenuText(item.label));
        // Only the current item is checkable: it carries the check mark, the others no empty box.
        action->setCheckable(item.value == m_current);
        action->setChecked(item.value == m_current);
        action->setData(item.value);
        // The value is captured by copy, so it stays valid if the items are replaced, while
        // m_current is read at the moment of the choice.
        connect(action, &QAction::triggered, this, [this, value = item.value] {
            if (value != m_current)
                Q_EMIT chosen(value);
        });
    }
    return m_menu;
}

void Picker::openMenu()
{
    QMenu* shown = menu();
    shown->setMinimumWidth(width());
    QAction* current = nullptr;
    for (QAction* action : shown->actions()) {
        if (action->isChecked())
            current = action;
    }
    // popup returns at once, unlike exec, so the current item can be made active while the list is
    // open.
    shown->popup(mapToGlobal(QPoint(0, height() + 4)));
    // The arrow keys move on from the current choice, as in any pop-up list.
    if (current != nullptr)
        shown->setActiveAction(current);
}

void Picker::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With Ctrl or Shift held, the key goes on to the base class instead of opening the list.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            event->accept();
            openMenu();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize Picker::sizeHint() const
{
    int widest = 0;
    for (const Item& item : m_items)
        widest = std::max(widest, fontMetrics().horizontalAdvance(item.label));
    // With the default insets and a widest label of 80, this gives 80 + 10 + 10 + 10 + 6 = 116.
    const int width = m_width > 0 ? m_width : widest + m_insets.left() + m_insets.right() + kChevron + kChevronGap;
    return {width, fontMetrics().height() + m_insets.top() + m_insets.bottom()};
}

QSize Picker::minimumSizeHint() const
{
    if (m_width > 0)
        return sizeHint();
    // Leaves room for about six average characters; paintEvent elides a longer label.
    return {m_insets.left() + m_insets.right() + kChevron + kChevronGap + fontMetrics().averageCharWidth() * 6,
            sizeHint().height()};
}

void Picker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the 1-point outline inside the widget: at width 100 the path runs
    // from 0.5 to 99.5 and the stroke covers 0 to 100.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The accent outline only for focus that came from the keyboard: none while a pane has just opened.
    p.setPen(QPen(m_focusRing->isShown() ? Palette::accent.in(this) : Palette::border.in(this), 1));
    p.setBrush(Palette::surface.in(this));
    paintRoundedBox(p, box, 8);
    const QRect inner = rect().marginsRemoved(m_insets);
    // QRect::right() is the last column inside, hence the + 1: an inner rectangle from 10 to 109
    // puts the chevron at 100 to 109.
    const QRect chevron(inner.right() - kChevron + 1, inner.center().y() - kChevron / 2, kChevron, kChevron);
    Icons::paint(p, chevron, QStringLiteral("chevron.up.chevron.down"), Palette::textTertiary.in(this));
    p.setPen(isEnabled() ? Palette::textPrimary.in(this) : Palette::textTertiary.in(this));
    p.setFont(font());
    const QRect textRect = inner.adjusted(0, 0, -(kChevron + kChevronGap), 0);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}
