#include "design/SheetFrame.h"

#include "design/ErrorLine.h"
#include "design/ProgressSpinner.h"
#include "design/SymbolView.h"
#include "design/TermLabel.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "design/StyledButton.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/SheetParts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QPainter>
#include <QShortcut>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

namespace {
constexpr int kPadding = 28;
constexpr int kSpinnerFrame = 14;
constexpr int kSymbolSpacing = 6; // between a button's symbol and its text
const char* const kBusyProperty = "vkBusySpinner";
// A symbol name the icon table doesn't know: the button keeps the symbol's room and draws nothing there.
const QString kNoSymbol = QStringLiteral("progress.spinner");
}

// ---- the header

QWidget* sheetHeader(QWidget* title, const HeaderParts& parts)
{
    if (title->objectName().isEmpty())
        title->setObjectName(QStringLiteral("title"));
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(0, 0, 0, parts.after);
    lines->setSpacing(parts.lineGap); // a hidden line takes its gap with it

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const bool wraps = title->hasHeightForWidth();
    const Qt::Alignment alignment = wraps ? Qt::AlignTop : Qt::AlignVCenter;
    if (!parts.symbol.isEmpty()) {
        auto* symbol = new SymbolView(parts.symbol, parts.symbolSize, parts.tint);
        if (wraps)
            symbol->setFixedHeight(QFontMetrics(title->font()).height()); // centred on the first line
        row->addWidget(symbol, 0, alignment);
    }
    row->addWidget(title, wraps ? 1 : 0, alignment);
    if (!wraps)
        row->addStretch(1);
    for (QWidget* part : parts.trailing)
        row->addWidget(part, 0, alignment);
    lines->addLayout(row);

    for (QWidget* line : parts.below)
        lines->addWidget(line, 0, line->hasHeightForWidth() ? Qt::Alignment() : Qt::AlignLeft);
    return header;
}

// ---- SheetFrame

SheetFrame::SheetFrame(QSize size, QWidget* parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+Return clicks the action from anywhere in the sheet, a multi-line field too (where Return is a new line).
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
                                     QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_default && m_default->isVisibleTo(this) && m_default->isEnabled())
                m_default->click();
        });
    }
    if (size.height() > 0)
        setFixedSize(size);
    else if (size.width() > 0)
        setFixedWidth(size.width());
    // A click on the window behind a shown sheet makes the window manager activate that window, whose shortcuts
    // would then take the keys: the sheet on top of the modal stack takes the keyboard back.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus == nullptr || !isVisible() || !isWindow() || windowModality() == Qt::NonModal
            || QGuiApplication::modalWindow() != windowHandle())
            return;
        for (QWidget* behind = parentWidget(); behind != nullptr; behind = behind->window()->parentWidget()) {
            if (behind->window()->windowHandle() == focus) {
                QTimer::singleShot(0, this, [this] {
                    if (isVisible() && !isActiveWindow()) {
                        raise();
                        activateWindow();
                    }
                });
                return;
            }
        }
    });
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(0);
}

TokenLabel* SheetFrame::addHeader(const QString& symbol, AdaptiveColor tint, const QString& subtitle)
{
    auto* title = new TokenLabel(QString(), Palette::textPrimary, Typography::title);
    return addHeaderWith(symbol, tint, title, wrappingText(subtitle, Palette::textTertiary, Typography::body),
                         m_column);
}

TokenLabel* SheetFrame::addHeader(const QString& symbol, AdaptiveColor tint, Term title, AppSettings* settings,
                                  QWidget* subtitle, QVBoxLayout* column)
{
    return addHeaderWith(symbol, tint, new TermLabel(title, settings, Palette::textPrimary, Typography::title),
                         subtitle, column ? column : m_column);
}

TokenLabel* SheetFrame::addHeader(const QString& symbol, AdaptiveColor tint, const QString& title, QWidget* subtitle,
                                  QVBoxLayout* column)
{
    return addHeaderWith(symbol, tint, new TokenLabel(title, Palette::textPrimary, Typography::title), subtitle,
                         column ? column : m_column);
}

TokenLabel* SheetFrame::addHeaderWith(const QString& symbol, AdaptiveColor tint, TokenLabel* title, QWidget* subtitle,
                                      QVBoxLayout* column)
{
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HeaderParts parts{.symbol = symbol, .tint = tint};
    if (subtitle)
        parts.below << subtitle;
    addHeader(title, parts, column);
    return title;
}

QWidget* SheetFrame::addHeader(QWidget* title, const HeaderParts& parts, QVBoxLayout* column)
{
    QWidget* header = sheetHeader(title, parts);
    (column ? column : m_column)->addWidget(header);
    return header;
}

StyledButton* SheetFrame::addButtonRow(ButtonStyle actionStyle, const QString& actionSymbol, const QString& actionText,
                                       QVBoxLayout* column)
{
    auto* action = new StyledButton(actionStyle, actionText);
    action->setSymbol(actionSymbol);
    StyledButton* cancel = addCancelRow(column ? column : m_column, {action});
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    setDefaultButton(action);
    return action;
}

StyledButton* addCancelRow(QBoxLayout* column, const QList<QWidget*>& actions)
{
    auto* cancel = new StyledButton(ButtonStyle::secondary, QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    column->addLayout(buttonRow({}, QList<QWidget*>{cancel} + actions));
    return cancel;
}

QHBoxLayout* buttonRow(const QList<QWidget*>& leading, const QList<QWidget*>& trailing, int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* button : leading)
        row->addWidget(button);
    row->addStretch(1);
    for (QWidget* button : trailing)
        row->addWidget(button);
    return row;
}

void layOutNow(QWidget* widget)
{
    // The request each widget would be sent later, now, from the inside out: a layout that changes tells the one
    // around it, a sheet as tall as its content grows, and the window's layout places everything inside it.
    for (QWidget* part = widget; part != nullptr; part = part->parentWidget()) {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(part, &request);
        if (part->isWindow())
            break;
    }
}

void SheetFrame::fitHeight(int height)
{
    m_column->activate();
    const int needed = m_column->hasHeightForWidth() ? m_column->heightForWidth(width())
                                                     : m_column->sizeHint().height();
    setFixedHeight(std::max(height, needed));
}

namespace {
// The screen a sheet window is on: its parent window's while it has one.
QScreen* screenOf(const QWidget* sheet)
{
    const QWidget* parent = sheet->parentWidget();
    return parent ? parent->window()->screen() : sheet->screen();
}
} // namespace

int SheetFrame::screenFitHeight(int height) const
{
    const QScreen* screen = isWindow() ? screenOf(this) : nullptr;
    if (!screen)
        return height;
    const int frame = std::max(0, frameGeometry().height() - geometry().height()); // a title bar, once shown
    return std::max(0, std::min(height, screen->availableGeometry().height() - frame));
}

namespace {
QMargins frameAround(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// `outer` moved the least that puts it inside `room`, its top-left corner first where it is larger.
QPoint shiftInto(const QRect& outer, const QRect& room)
{
    QPoint shift;
    if (outer.right() > room.right())
        shift.rx() = room.right() - outer.right();
    if (outer.left() + shift.x() < room.left())
        shift.rx() = room.left() - outer.left();
    if (outer.bottom() > room.bottom())
        shift.ry() = room.bottom() - outer.bottom();
    if (outer.top() + shift.y() < room.top())
        shift.ry() = room.top() - outer.top();
    return shift;
}
} // namespace

QMargins SheetFrame::decoration() const
{
    if (testAttribute(Qt::WA_WState_Visible) && frameGeometry() != geometry())
        return frameAround(this);
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    return owner && owner->isVisible() ? frameAround(owner) : QMargins();
}

void SheetFrame::setVisible(bool visible)
{
    if (visible && isWindow() && !isVisible() && (!testAttribute(Qt::WA_Moved) || m_placedFor)) {
        // Made where it goes: a window made at the screen's corner and moved as it shows can lose the move to the
        // window system's late answer to its making.
        ensurePolished();
        if (layout())
            layout()->activate();
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        placeOverOwner();
    }
    QDialog::setVisible(visible);
}

void SheetFrame::showEvent(QShowEvent* event)
{
    // A sheet that set its size as it shows (an alert widened for its buttons) is centred again.
    if (!event->spontaneous() && m_placedFor && *m_placedFor != size())
        placeOverOwner();
    QDialog::showEvent(event);
}

void SheetFrame::placeOverOwner()
{
    const QScreen* screen = screenOf(this);
    if (!screen)
        return;
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect client(QPoint(), size());
    client.moveCenter(owner && owner->isVisible() ? owner->geometry().center()
                                                  : screen->availableGeometry().center());
    client.translate(shiftInto(client.marginsAdded(decoration()), screen->availableGeometry()));
    setGeometry(client);
    m_placedFor = size();
}

void SheetFrame::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!isWindow() || !isVisible())
        return;
    const QScreen* screen = screenOf(this);
    if (!screen)
        return;
    // Up as far as needed, never so far that the title bar leaves the screen.
    const QRect room = screen->availableGeometry();
    const QRect frame = geometry().marginsAdded(decoration());
    if (frame.bottom() > room.bottom() && frame.top() > room.top())
        move(pos() - QPoint(0, std::min(frame.bottom() - room.bottom(), frame.top() - room.top())));
}

void SheetFrame::fitScrolledContent(QScrollArea* area, int minHeight, int maxHeight)
{
    m_fitMinHeight = minHeight;
    m_fitMaxHeight = std::max(minHeight, maxHeight);
    if (m_fitArea != area) {
        m_fitArea = area;
        // Each time the layout has placed the area anew.
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SheetFrame::refitScrolledContent);
    }
    if (isVisible())
        refitScrolledContent();
    else
        setFixedHeight(minHeight);
}

void SheetFrame::refitScrolledContent()
{
    QWidget* content = m_fitArea ? m_fitArea->widget() : nullptr;
    if (!content)
        return;
    // The content at the area's whole width (the scroll bar goes once it fits) against the height shown.
    const int frame = 2 * m_fitArea->frameWidth();
    const int width = m_fitArea->width() - frame;
    const int needed = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    const int most = std::max(m_fitMinHeight, screenFitHeight(m_fitMaxHeight));
    const int wanted = std::clamp(height() + needed - (m_fitArea->height() - frame), m_fitMinHeight, most);
    if (wanted != height())
        setFixedHeight(wanted);
}

void SheetFrame::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::background.in(this));
}

void SheetFrame::setDefaultButton(QAbstractButton* button)
{
    m_default = button;
    // Qt leaves the keyboard on a hidden control when nothing after it takes Tab: what is typed then goes where no
    // one sees it.
    QWidget* focus = focusWidget();
    if (focus == nullptr || !isVisible() || (focus->isVisible() && focus->isEnabled()))
        return;
    if (m_default && m_default->isVisible() && m_default->isEnabled())
        m_default->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void SheetFrame::keyPressEvent(QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (m_default && m_default->isVisibleTo(this) && m_default->isEnabled())
            m_default->click();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        if (!m_escapeCancels)
            return;
        if (m_escape && m_escape->isVisibleTo(this) && m_escape->isEnabled())
            m_escape->click();
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- busy buttons

namespace {

// `top` laid over `below` (opaque).
QColor over(const QColor& top, const QColor& below)
{
    const qreal a = top.alphaF();
    auto mix = [a](qreal t, qreal b) { return float(t * a + b * (1 - a)); };
    return QColor::fromRgbF(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()),
                            mix(top.blueF(), below.blueF()));
}

qreal luminance(const QColor& c)
{
    auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

qreal contrast(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A spinner that keeps itself where its button draws the symbol: symbol and text centred together.
class ButtonSpinner : public ProgressSpinner {
public:
    explicit ButtonSpinner(StyledButton* button)
        : ProgressSpinner(kSpinnerFrame * 6 / 10 + 2, Palette::onAccent, button), m_button(button)
    {
        button->installEventFilter(this);
    }

    void place()
    {
        const QFontMetrics fm(m_button->font());
        const int symbol = m_button->font().pixelSize();
        const int textWidth = m_button->text().isEmpty() ? 0 : fm.horizontalAdvance(m_button->text());
        const int gap = textWidth ? kSymbolSpacing : 0;
        const int left = m_button->width() / 2 - (symbol + gap + textWidth) / 2;
        const QPoint centre(left + symbol / 2 + 1, m_button->height() / 2);
        const QPoint topLeft = centre - QPoint(width() / 2, height() / 2);
        if (pos() != topLeft)
            move(topLeft);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_button && (event->type() == QEvent::Resize || event->type() == QEvent::Paint))
            place();
        return false;
    }

    // The label's colour, opaque, or the button's own tint where the label is faint on the fill (a disabled
    // button's faded fill): whichever stands out more from the fill as drawn.
    QColor arcColor() const override
    {
        const ButtonLook look = buttonLook(m_button->buttonStyle(), m_button->state());
        const QColor fill = over(look.fill.in(m_button), Palette::background.in(m_button));
        QColor label = look.label.in(m_button);
        label.setAlphaF(1);
        QColor tint = look.fill.in(m_button);
        tint.setAlphaF(1);
        return contrast(label, fill) >= contrast(tint, fill) ? label : tint;
    }

private:
    StyledButton* m_button;
};

} // namespace

void setButtonBusy(StyledButton* button, bool busy, const QString& idleSymbol)
{
    auto* spinner = static_cast<ButtonSpinner*>(button->property(kBusyProperty).value<ProgressSpinner*>());
    if (!busy) {
        button->setSymbol(idleSymbol);
        if (spinner)
            spinner->hide();
        return;
    }
    button->setSymbol(kNoSymbol);
    if (!spinner) {
        // Drawn at 0.6 of a regular indicator, inside a 14-point frame.
        spinner = new ButtonSpinner(button);
        button->setProperty(kBusyProperty, QVariant::fromValue<ProgressSpinner*>(spinner));
    }
    spinner->place();
    spinner->show();
}

bool isButtonBusy(const StyledButton* button)
{
    const auto* spinner = button->property(kBusyProperty).value<ProgressSpinner*>();
    return spinner && !spinner->isHidden();
}

QHBoxLayout* firstLineRow(SymbolView* symbol, QWidget* text, int spacing)
{
    symbol->setFixedHeight(QFontMetrics(text->font()).height());
    return symbolRow(symbol, text, spacing, Qt::AlignTop);
}

QHBoxLayout* symbolRow(SymbolView* symbol, QWidget* text, int spacing, Qt::Alignment alignment)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(symbol, 0, alignment);
    row->addWidget(text, 1, alignment);
    return row;
}

TintedBox* noticeBox(AdaptiveColor fill, SymbolView* symbol, QWidget* content)
{
    auto* box = new TintedBox(fill, std::nullopt, 8);
    auto* row = symbolRow(symbol, content, 10, Qt::AlignTop);
    row->setContentsMargins(14, 14, 14, 14);
    box->setLayout(row);
    return box;
}

TintedBox* warningLine(const QString& text)
{
    auto* box = new TintedBox(Palette::warningSubtle, std::nullopt, 8);
    ErrorLine::Look look;
    look.symbolSize = 11;
    look.spacing = 6;
    look.textColor = Palette::warningText;
    look.symbolColor = Palette::warningText;
    auto* line = new ErrorLine(look);
    line->setText(text);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(line);
    return box;
}

ErrorLine* warningSentence()
{
    ErrorLine::Look look;
    look.textColor = Palette::warningText;
    look.symbolColor = Palette::warning;
    return new ErrorLine(look);
}

QString workPutAsideNotice(NamingStyle style)
{
    return text(Term::workPutAside, style);
}
